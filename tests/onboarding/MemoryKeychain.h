#pragma once

// A keychain item kept in memory, for the first-run tests: they run off the
// session bus, and what they check is the screens, not the keychain.

#include <optional>

#include "account/SessionKeychain.h"

namespace corvane::test {

class MemoryKeychain : public SessionKeychain {
public:
    MemoryKeychain() : SessionKeychain(QStringLiteral("quillory-firstrun-tests"), QStringLiteral("session")) {}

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
