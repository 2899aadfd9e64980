#pragma once

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "account/AuthBackendClient.h"
#include "account/SharedResult.h"
#include "account/SignInError.h"
#include "account/StoredSession.h"
#include "core/Log.h"

namespace corvane {

class SessionKeychain;

// The one owner of the signed-in session. When it is created it starts
// loading the stored session from the keychain; the session is published as
// soon as the keychain answers (the keyring may first ask the user to unlock
// it) and is then restored into the auth backend; it hands out access tokens refreshed
// shortly before they expire, signs users in by link or e-mail code and signs
// them out. Lives on the GUI thread.
class AuthClient : public QObject {
    Q_OBJECT
public:
    // The app's instance; it installs itself as the access-token provider.
    static AuthClient& shared();

    // `keychain` must outlive the client.
    AuthClient(SessionKeychain& keychain, AuthBackendClient::Config backend, QObject* parent = nullptr);
    ~AuthClient() override;

    // The published session; absent means signed out.
    const std::optional<StoredSession>& session() const { return session_; }
    bool isSignedIn() const { return session_.has_value(); }

    // An access token, refreshed first when it expires within 60 seconds (or
    // has no known expiry); nothing when there is no usable session. Callers
    // that arrive while a refresh runs share its outcome.
    QCoro::Task<std::optional<QString>> validAccessToken();

    // Signs out everywhere; always ends signed out here, even offline.
    QCoro::Task<> signOut();

    // Signs in with the tokens of a sign-in link of this app. A link taken
    // while nobody is signed in must answer a sign-in started here (see
    // noteSignInRequested); any other is used only when the confirmation
    // agrees, and refused as `declined` without one.
    QCoro::Task<std::expected<void, SignInError>> handleDeepLink(QUrl url);

    // A sign-in link or code was sent to `email` at the user's request. A
    // link for that address answers it while the link can still be used.
    void noteSignInRequested(const QString& email);
    // How long a requested link stays valid, in seconds.
    static constexpr double signInRequestLifetime = 3600;
    // Asked, with the link's account address when known, before a link that
    // answers no sign-in started here is used; true signs in.
    using LinkConfirmation = std::function<QCoro::Task<bool>(std::optional<QString> email)>;
    void setUnrequestedLinkConfirmation(LinkConfirmation confirm) { confirmUnrequestedLink_ = std::move(confirm); }
    // Signs in with an e-mail address and the code the service sent to it.
    QCoro::Task<std::expected<void, SignInError>> signInWithEmailCode(QString email, QString code);

    // The parameters of a sign-in link: its query items, then its fragment's
    // pieces, the later value of a name winning (so the fragment wins).
    static QMap<QString, QString> deepLinkParameters(const QUrl& url);
    // True for links of our scheme whose host and path are the sign-in callback.
    bool isSignInLink(const QUrl& url) const;
    void setSignInLink(QString scheme, QString callback);

    // Makes validAccessToken() the token source of authenticated requests.
    void installAsAccessTokenProvider();

    // True once the launch restore has run.
    bool isRestoreDone() const { return restoreDone_; }
    // True once the keychain has answered the launch load: from then on
    // session() is the stored session or a later sign-in or sign-out.
    bool isSessionLoaded() const { return sessionLoaded_; }
    // False when the keyring did not take the current session (no Secret
    // Service, a cancelled prompt): it will be gone at the next launch.
    bool isSessionRemembered() const { return sessionRemembered_; }

    AuthBackendClient& backend() { return backend_; }

Q_SIGNALS:
    // After the published session changed (sign-in, refresh, sign-out).
    void sessionChanged();
    // After the signed-in account changed: sign-out, or a sign-in of a user
    // other than the one before. Whatever was kept for the previous account
    // (cached answers, preferences) must go. Emitted after sessionChanged.
    void accountChanged();
    // Once, when the keychain has answered the launch load.
    void sessionLoaded();
    // Once, when the launch restore has run: the stored session was taken
    // up (or refused), or there was none.
    void restoreFinished();
    // After isSessionRemembered() changed.
    void sessionRememberedChanged();

private:
    QCoro::Task<> loadStoredSession();
    QCoro::Task<> restoreSession(StoredSession stored, quint64 generation);
    QCoro::Task<std::optional<QString>> refreshShared();
    QCoro::Task<std::optional<QString>> refreshAccessToken(StoredSession record, quint64 generation);
    void publish(std::optional<StoredSession> session);
    // Removes the stored session; a failed delete is retried once, then the
    // item is overwritten with the signed-out record.
    QCoro::Task<> clearStoredSession();
    // Saves the session of `generation`; a failure marks it not remembered
    // unless the session changed meanwhile.
    QCoro::Task<> store(StoredSession session, quint64 generation);
    void setSessionRemembered(bool remembered);
    void finishRestore();

    struct RefreshFlight {
        quint64 generation = 0;
        SharedResult<std::optional<QString>> result;
    };

    Log log_{"auth"};
    SessionKeychain& keychain_;
    AuthBackendClient backend_;
    std::optional<StoredSession> session_;
    // Bumped by every sign-in and sign-out: a refresh that started under an
    // older value finishes without saving or publishing anything.
    quint64 generation_ = 0;
    std::shared_ptr<RefreshFlight> refreshFlight_;
    bool restoreDone_ = false;
    bool sessionLoaded_ = false;
    bool sessionRemembered_ = true;
    QString linkScheme_;
    QString linkCallback_;

    // The last sign-in started here: the address (lower case) and when, on
    // the scheduler's clock.
    struct SignInRequest {
        QString email;
        double at = 0;
    };
    std::optional<SignInRequest> signInRequest_;
    LinkConfirmation confirmUnrequestedLink_;
    bool answersSignInRequest(const std::optional<QString>& email) const;
};

}  // namespace corvane
