#pragma once

// The command channel of the helper programs the tests drive: one JSON object
// per line on standard input, each handed to `handle` in order. The end of
// input (the test went away) quits the application.
#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <unistd.h>

namespace corvane::test {

inline void readCommandLines(std::function<void(const QJsonObject&)> handle) {
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, input, [input, pending, handle = std::move(handle)] {
        char buffer[65536];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending->append(buffer, n);
        qsizetype end;
        while ((end = pending->indexOf('\n')) >= 0) {
            const QByteArray line = pending->left(end);
            pending->remove(0, end + 1);
            handle(QJsonDocument::fromJson(line).object());
        }
    });
}

}  // namespace corvane::test
