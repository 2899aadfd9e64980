#pragma once

// A keychain item kept in memory. For tests of the windows and pages that
// need a session: they run off the session bus, and the keyring has tests of
// its own.

#include <optional>

#include "account/SessionKeychain.h"
#include "account/StoredSession.h"

namespace corvane::test {

class MemoryKeychain : public SessionKeychain {
public:
    explicit MemoryKeychain(std::optional<StoredSession> session = std::nullopt)
        : SessionKeychain(QStringLiteral("quillory-tests"), QStringLiteral("memory")) {
        if (session) data_ = session->toJson();
    }

protected:
    ReadResult readItem() const override {
        if (!data_) return {ReadResult::Status::notFound, {}, {}};
        return {ReadResult::Status::found, *data_, {}};
    }
    std::expected<void, QString> writeItem(const QByteArray& data) const override {
        data_ = data;
        return {};
    }
    std::expected<void, QString> removeItem() const override {
        data_.reset();
        return {};
    }

private:
    mutable std::optional<QByteArray> data_;
};

}  // namespace corvane::test
