#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane::keychain_helper {

// What the app asks of the keychain helper (quillory-keychain), one
// operation per run, written to its standard input.
struct Request {
    enum class Operation { read, write, remove };
    Operation operation = Operation::read;
    QString service;
    QString key;
    QByteArray data;  // what a write stores

    QByteArray encode() const;
    static std::optional<Request> decode(const QByteArray& bytes);
};

// The helper's answer on its standard output: the keychain library's error
// code (0 for none) and text, and what a read found.
struct Reply {
    int error = 0;
    QString errorString;
    QByteArray data;

    QByteArray encode() const;
    static std::optional<Reply> decode(const QByteArray& bytes);
};

}  // namespace corvane::keychain_helper
