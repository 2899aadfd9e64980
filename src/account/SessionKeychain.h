#pragma once

#include <QByteArray>
#include <QCoroTask>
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
// The operations are awaited, never blocked on: the keyring may take as long
// as the user leaves its unlock dialog open, and the event loop of the caller
// keeps running meanwhile. They run one after another, in the order they were
// started, each in a short-lived helper process (quillory-keychain): the
// Secret Service client and its threads never stay in the app.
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
    QCoro::Task<std::optional<StoredSession>> load() const;
    // Writes the record, replacing any earlier one. False (logged) when the
    // keyring did not take it: the session will not outlive this run.
    QCoro::Task<bool> save(StoredSession session) const;
    // Deletes the item; no item counts as success. False (logged) on failure.
    QCoro::Task<bool> clear() const;
    // Replaces the item with the empty record, which loads as no session.
    QCoro::Task<bool> saveSignedOutRecord() const;

    // The record this process last read from or wrote to the item, without
    // asking the keyring; nothing before the first answer and after a clear.
    const std::optional<StoredSession>& lastKnown() const { return lastKnown_; }

    QString service() const { return service_; }
    QString key() const { return key_; }

protected:
    // The item's raw operations against the Secret Service.
    struct ReadResult {
        enum class Status { found, notFound, failed } status = Status::failed;
        QByteArray data;
        QString error;
    };
    virtual QCoro::Task<ReadResult> readItem() const;
    virtual QCoro::Task<std::expected<void, QString>> writeItem(QByteArray data) const;
    virtual QCoro::Task<std::expected<void, QString>> removeItem() const;

private:
    Log log_{"keychain"};
    QString service_;
    QString key_;
    mutable std::optional<StoredSession> lastKnown_;
};

}  // namespace corvane
