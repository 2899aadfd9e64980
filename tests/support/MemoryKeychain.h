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
    QCoro::Task<ReadResult> readItem() const override {
        ReadResult result;
        result.status = data_ ? ReadResult::Status::found : ReadResult::Status::notFound;
        if (data_) result.data = *data_;
        co_return result;
    }
    QCoro::Task<std::expected<void, QString>> writeItem(QByteArray data) const override {
        data_ = data;
        co_return std::expected<void, QString>{};
    }
    QCoro::Task<std::expected<void, QString>> removeItem() const override {
        data_.reset();
        co_return std::expected<void, QString>{};
    }

private:
    mutable std::optional<QByteArray> data_;
};

}  // namespace corvane::test
