#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

#include "account/StoredSession.h"
#include "core/Log.h"

namespace corvane {

// The one keychain item that keeps the signed-in session between launches: a
// generic secret in the desktop's Secret Service (service "com.corvane.Corvane",
// key "supabase.session.v1") holding the JSON of a StoredSession. Never stored
// in plain text: without a Secret Service every operation fails and says so.
//
// The operations are synchronous. They run on one private keychain thread and
// the caller waits for the answer without running its own event loop.
class SessionKeychain {
public:
    static constexpr const char* serviceName = "com.corvane.Corvane";
    static constexpr const char* itemKey = "supabase.session.v1";

    // The app's item.
    static SessionKeychain& standard();

    explicit SessionKeychain(QString service = QString::fromLatin1(serviceName), QString key = QString::fromLatin1(itemKey));
    virtual ~SessionKeychain();

    // The stored session, or nothing when there is no item, the item is the
    // empty signed-out record, or it cannot be read or decoded (logged).
    std::optional<StoredSession> load() const;
    // Writes the record, replacing any earlier one; failures are logged.
    void save(const StoredSession& session) const;
    // Deletes the item; no item counts as success. False (logged) on failure.
    bool clear() const;
    // Replaces the item with the empty record, which loads as no session.
    bool saveSignedOutRecord() const;

    QString service() const { return service_; }
    QString key() const { return key_; }

protected:
    // The item's raw operations against the Secret Service.
    struct ReadResult {
        enum class Status { found, notFound, failed } status = Status::failed;
        QByteArray data;
        QString error;
    };
    virtual ReadResult readItem() const;
    virtual std::expected<void, QString> writeItem(const QByteArray& data) const;
    virtual std::expected<void, QString> removeItem() const;

private:
    Log log_{"keychain"};
    QString service_;
    QString key_;
};

}  // namespace corvane
