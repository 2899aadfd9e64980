#include "account/AuthClient.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cstdlib>

#include "account/AccessToken.h"
#include "account/SessionKeychain.h"
#include "account/VerifyOtpClient.h"
#include "core/BuildConfig.h"
#include "core/Scheduler.h"
#include "core/Task.h"

namespace corvane {

using namespace Qt::StringLiterals;

namespace {

// Tokens are refreshed when they expire within this many seconds.
constexpr double refreshMargin = 60.0;

bool isHex(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Percent-decodes `text`; a text with an escape that is not "%" and two hex
// digits is returned as it is.
QString decodeFragmentValue(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') continue;
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return text;
        i += 2;
    }
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// The account a session belongs to, for telling one account from another.
// User ids are UUIDs, written in upper case by one sign-in path and lower
// case by the other.
std::optional<QString> accountOf(const std::optional<StoredSession>& session) {
    if (!session) return std::nullopt;
    return session->userId.toLower();
}

// A user id in the standard upper-case UUID form, or nothing when it is not a UUID.
std::optional<QString> canonicalUserId(const QString& id) {
    const QUuid uuid = QUuid::fromString(id);
    if (uuid.isNull()) return std::nullopt;
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Whole text as a floating-point number (decimal or exponent form), no blanks.
std::optional<double> parseExpiry(const QString& text) {
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

AuthClient& AuthClient::shared() {
    static AuthClient* client = [] {
        // An unusable address leaves the base empty: every call then fails as a
        // network failure, and the app says why once at launch.
        auto* c = new AuthClient(SessionKeychain::standard(), {BuildConfig::authBaseUrl(), BuildConfig::publishableKey()});
        c->installAsAccessTokenProvider();
        return c;
    }();
    return *client;
}

AuthClient::AuthClient(SessionKeychain& keychain, AuthBackendClient::Config backend, QObject* parent)
    : QObject(parent),
      keychain_(keychain),
      backend_(std::move(backend)),
      linkScheme_(BuildConfig::linkScheme()),
      linkCallback_(BuildConfig::linkCallbackHost()) {
    // The stored session is published when the keychain answers (at once
    // when it answers without waiting), before any backend call is made; the
    // keychain is never blocked on here.
    loadStoredSession();
}

AuthClient::~AuthClient() = default;

void AuthClient::installAsAccessTokenProvider() {
    QPointer<AuthClient> self(this);
    setAccessTokenProvider([self]() -> QCoro::Task<std::optional<QString>> {
        if (!self) co_return std::nullopt;
        co_return co_await self->validAccessToken();
    });
}

void AuthClient::setSignInLink(QString scheme, QString callback) {
    linkScheme_ = std::move(scheme);
    linkCallback_ = std::move(callback);
}

void AuthClient::publish(std::optional<StoredSession> next) {
    if (session_ == next) return;
    const auto previousAccount = accountOf(session_);
    session_ = std::move(next);
    Q_EMIT sessionChanged();
    if (accountOf(session_) != previousAccount) Q_EMIT accountChanged();
}

void AuthClient::setSessionRemembered(bool remembered) {
    if (sessionRemembered_ == remembered) return;
    sessionRemembered_ = remembered;
    Q_EMIT sessionRememberedChanged();
}

QCoro::Task<> AuthClient::store(StoredSession session, quint64 generation) {
    QPointer<AuthClient> self(this);
    auto saving = keychain_.save(std::move(session));
    const bool saved = co_await std::move(saving);
    if (!self || generation != generation_) co_return;
    if (!saved) log_.error(u"The session was not stored; it will not be remembered after this run"_s);
    setSessionRemembered(saved);
}

QCoro::Task<> AuthClient::clearStoredSession() {
    auto clearing = keychain_.clear();
    if (co_await std::move(clearing)) co_return;
    log_.error(u"Retrying removal of the stored session"_s);
    auto retrying = keychain_.clear();
    if (co_await std::move(retrying)) co_return;
    // Leave nothing that a later launch would sign in with.
    log_.error(u"Could not remove the stored session; replacing it with a signed-out record"_s);
    auto replacing = keychain_.saveSignedOutRecord();
    co_await std::move(replacing);
}

QCoro::Task<> AuthClient::loadStoredSession() {
    QPointer<AuthClient> self(this);
    const quint64 generation = generation_;
    auto loading = keychain_.load();
    auto record = co_await std::move(loading);
    if (!self) co_return;
    sessionLoaded_ = true;
    if (generation != generation_) {
        // Signed in or out while the keychain was answering: that stands.
        finishRestore();
        Q_EMIT sessionLoaded();
        co_return;
    }
    if (!record) {
        log_.debug(u"No stored session on launch"_s);
        finishRestore();
        Q_EMIT sessionLoaded();
        co_return;
    }
    // The account the app was left with: no account change.
    session_ = record;
    Q_EMIT sessionChanged();
    Q_EMIT sessionLoaded();
    startTask(this, [self, stored = *record, generation]() -> QCoro::Task<> {
        if (!self) co_return;
        auto restoring = self->restoreSession(stored, generation);
        co_await std::move(restoring);
    });
}

QCoro::Task<> AuthClient::restoreSession(StoredSession stored, quint64 generation) {
    QPointer<AuthClient> self(this);
    if (generation != generation_) {
        finishRestore();
        co_return;
    }
    std::optional<StoredSession> record = std::move(stored);
    auto taking = backend_.setSession(record->accessToken, record->refreshToken);
    const auto live = co_await std::move(taking);
    if (!self) co_return;
    if (generation != generation_) {
        // Someone signed in or out meanwhile; the stored record is stale.
        finishRestore();
        co_return;
    }
    if (live) {
        log_.info(u"Restored Supabase session for user=%1"_s.arg(record->userIdForLog()));
        if (live->accessToken != record->accessToken || live->refreshToken != record->refreshToken) {
            // The backend had to refresh the expired token: the stored refresh
            // token is used up, so keep the new pair.
            record->accessToken = live->accessToken;
            record->refreshToken = live->refreshToken;
            record->expiresAt = live->expiresAt;
            publish(*record);
            auto saving = store(*record, generation);
            co_await std::move(saving);
            if (!self) co_return;
        }
    } else {
        log_.error(u"Supabase setSession failed: %1"_s.arg(live.error().description()));
    }
    publish(*record);
    if (record->expiresAt && *record->expiresAt <= Scheduler::current().wallTime() + refreshMargin) {
        co_await refreshShared();
        if (!self) co_return;
    }
    finishRestore();
}

void AuthClient::finishRestore() {
    if (restoreDone_) return;
    restoreDone_ = true;
    Q_EMIT restoreFinished();
}

QCoro::Task<std::optional<QString>> AuthClient::validAccessToken() {
    if (!session_) co_return std::nullopt;
    if (!session_->expiresAt || *session_->expiresAt <= Scheduler::current().wallTime() + refreshMargin)
        co_return co_await refreshShared();
    // A copy: g++ 12 moves from a member named in co_return.
    co_return std::optional<QString>(session_->accessToken);
}

QCoro::Task<std::optional<QString>> AuthClient::refreshShared() {
    if (refreshFlight_ && refreshFlight_->generation == generation_) {
        const auto flight = refreshFlight_;
        co_return co_await flight->result.wait();
    }
    if (!session_) co_return std::nullopt;
    auto flight = std::make_shared<RefreshFlight>();
    flight->generation = generation_;
    refreshFlight_ = flight;
    QPointer<AuthClient> self(this);
    const StoredSession record = *session_;
    auto refreshing = refreshAccessToken(record, flight->generation);
    const auto token = co_await std::move(refreshing);
    if (self && refreshFlight_ == flight) refreshFlight_.reset();
    flight->result.set(token);
    co_return token;
}

QCoro::Task<std::optional<QString>> AuthClient::refreshAccessToken(StoredSession record, quint64 generation) {
    QPointer<AuthClient> self(this);
    auto refreshing = backend_.refreshSession(record.refreshToken);
    const auto refreshed = co_await std::move(refreshing);
    if (!self) co_return std::nullopt;
    if (generation != generation_) {
        // Signed out or in as someone else meanwhile: this outcome is stale.
        log_.info(u"Dropped a token refresh that finished after the session changed"_s);
        co_return session_ ? std::optional<QString>(session_->accessToken) : std::nullopt;
    }
    if (refreshed) {
        StoredSession next = record;
        next.accessToken = refreshed->accessToken;
        next.refreshToken = refreshed->refreshToken;
        next.expiresAt = refreshed->expiresAt;
        publish(next);
        log_.info(u"Refreshed access token"_s);
        // The new token is handed out at once; the keyring may take its time.
        startTask(this, [self, next, generation]() -> QCoro::Task<> {
            if (!self) co_return;
            auto saving = self->store(next, generation);
            co_await std::move(saving);
        });
        co_return next.accessToken;
    }
    if (refreshed.error().isSessionMissing()) {
        log_.error(u"Refresh failed permanently (sessionMissing); clearing stored credentials"_s);
        ++generation_;
        publish(std::nullopt);
        setSessionRemembered(true);
        auto clearing = clearStoredSession();
        co_await std::move(clearing);
        co_return std::nullopt;
    }
    log_.error(u"Refresh failed transiently; keeping stale token: %1"_s.arg(refreshed.error().description()));
    co_return record.accessToken;
}

QCoro::Task<> AuthClient::signOut() {
    QPointer<AuthClient> self(this);
    const quint64 generation = ++generation_;
    const auto fallback = session_ ? std::optional<QString>(session_->accessToken) : std::nullopt;
    auto revoking = backend_.signOut(fallback);
    const auto revoked = co_await std::move(revoking);
    if (!self) co_return;
    if (!revoked) log_.error(u"Supabase signOut failed (ignoring): %1"_s.arg(revoked.error().description()));
    if (generation != generation_) co_return;  // a sign-in finished meanwhile and stands
    ++generation_;
    publish(std::nullopt);
    setSessionRemembered(true);
    auto clearing = clearStoredSession();
    co_await std::move(clearing);
}

QMap<QString, QString> AuthClient::deepLinkParameters(const QUrl& url) {
    QMap<QString, QString> map;
    if (url.hasQuery()) {
        const QString query = url.query(QUrl::FullyEncoded);
        for (const QString& item : query.split(u'&')) {
            const qsizetype eq = item.indexOf(u'=');
            if (eq < 0) continue;  // an item without "=" has no value
            const QString name = QUrl::fromPercentEncoding(item.left(eq).toUtf8());
            map.insert(name, QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8()));
        }
    }
    if (url.hasFragment()) {
        const QString fragment = url.fragment(QUrl::FullyEncoded);
        for (const QString& piece : fragment.split(u'&', Qt::SkipEmptyParts)) {
            qsizetype start = 0;
            while (start < piece.size() && piece[start] == u'=') ++start;
            const qsizetype eq = piece.indexOf(u'=', start);
            if (eq < 0 || eq + 1 >= piece.size()) continue;  // needs a name and a value
            map.insert(piece.mid(start, eq - start), decodeFragmentValue(piece.mid(eq + 1)));
        }
    }
    return map;
}

bool AuthClient::isSignInLink(const QUrl& url) const {
    if (url.scheme().compare(linkScheme_, Qt::CaseInsensitive) != 0) return false;
    QString target = url.host() + url.path();
    while (target.endsWith(u'/')) target.chop(1);
    QString callback = linkCallback_;
    while (callback.endsWith(u'/')) callback.chop(1);
    return !callback.isEmpty() && target.compare(callback, Qt::CaseInsensitive) == 0;
}

void AuthClient::noteSignInRequested(const QString& email) {
    signInRequest_ = SignInRequest{email.trimmed().toLower(), Scheduler::current().now()};
}

bool AuthClient::answersSignInRequest(const std::optional<QString>& email) const {
    if (!signInRequest_ || !email) return false;
    if (Scheduler::current().now() - signInRequest_->at > signInRequestLifetime) return false;
    return email->trimmed().toLower() == signInRequest_->email;
}

QCoro::Task<std::expected<void, SignInError>> AuthClient::handleDeepLink(QUrl url) {
    QPointer<AuthClient> self(this);
    log_.info(u"Handling deep link host=%1 path=%2"_s.arg(url.host(), url.path()));
    if (!isSignInLink(url)) {
        log_.error(u"Deep link rejected: not a sign-in link of this app"_s);
        co_return std::unexpected(SignInError(AuthError::malformedCallback()));
    }
    const auto params = deepLinkParameters(url);
    if (!params.contains(u"access_token"_s) || !params.contains(u"refresh_token"_s)) {
        QStringList keys = params.keys();
        std::sort(keys.begin(), keys.end());
        log_.error(u"Deep link missing tokens. keys=%1"_s.arg(keys.join(u',')));
        co_return std::unexpected(SignInError(AuthError::malformedCallback()));
    }
    std::optional<double> expiresAt;
    if (params.contains(u"expires_at"_s)) expiresAt = parseExpiry(params.value(u"expires_at"_s));

    // Who is signed in decides what the link may do, and that is known only
    // once the keychain has answered (the keyring may be asking the user to
    // unlock it) and the stored session is back in the backend.
    if (!restoreDone_) {
        log_.info(u"Sign-in link waits for the stored session"_s);
        // Also ends when this client goes away first, so the link never hangs.
        SharedResult<bool> restored;
        connect(this, &AuthClient::restoreFinished, this, [restored]() mutable { restored.set(true); }, Qt::SingleShotConnection);
        connect(this, &QObject::destroyed, [restored]() mutable { restored.set(false); });
        co_await restored.wait();
        if (!self) co_return std::unexpected(SignInError(AuthError::malformedCallback()));
    }

    const auto before = backend_.session();
    auto taking = backend_.setSession(params.value(u"access_token"_s), params.value(u"refresh_token"_s));
    const auto live = co_await std::move(taking);
    if (!self) co_return std::unexpected(SignInError(AuthError::malformedCallback()));
    if (!live) co_return std::unexpected(SignInError(live.error()));
    const auto user = co_await backend_.currentUser();
    if (!self) co_return std::unexpected(SignInError(AuthError::malformedCallback()));

    StoredSession record;
    record.accessToken = live->accessToken;
    record.refreshToken = live->refreshToken;
    // The link's own expiry, unless the backend had to refresh its expired token.
    record.expiresAt = live->accessToken == params.value(u"access_token"_s) ? expiresAt : live->expiresAt;
    if (user) {
        record.userId = canonicalUserId(user->id).value_or(QString());
        record.email = user->email;
    }

    // Never switch accounts silently: while someone is signed in, a link must
    // be for that same user.
    if (session_ && session_->hasUserId() && accountOf(record) != accountOf(session_)) {
        log_.error(u"Refused a sign-in link for another account while user=%1 is signed in"_s.arg(session_->userId));
        backend_.adoptSession(before);
        co_return std::unexpected(SignInError(AuthError::differentAccount()));
    }

    // Nobody is signed in: a link is taken silently only when it answers a
    // sign-in started here; any other could sign the user into someone
    // else's account, so its address is shown and the user decides.
    if (!(session_ && session_->hasUserId()) && !answersSignInRequest(record.email)) {
        // The backend goes back to what it had while the user decides, so
        // nothing signs in with the link's tokens meanwhile.
        const auto linkSession = backend_.session();
        backend_.adoptSession(before);
        bool confirmed = false;
        if (confirmUnrequestedLink_) {
            log_.info(u"Sign-in link answers no request from this app; asking the user"_s);
            auto asking = confirmUnrequestedLink_(record.email);
            confirmed = co_await std::move(asking);
            if (!self) co_return std::unexpected(SignInError(AuthError::declined()));
        }
        // Someone may have signed in another way while the question was open.
        if (!confirmed || (session_ && session_->hasUserId())) {
            log_.info(u"Sign-in link not used: not requested here and not confirmed"_s);
            co_return std::unexpected(SignInError(AuthError::declined()));
        }
        backend_.adoptSession(linkSession);
    }

    const quint64 generation = ++generation_;
    signInRequest_.reset();
    publish(record);
    log_.info(u"Magic-link sign-in succeeded for user=%1"_s.arg(record.userIdForLog()));
    auto saving = store(record, generation);
    co_await std::move(saving);
    co_return std::expected<void, SignInError>{};
}

QCoro::Task<std::expected<void, SignInError>> AuthClient::signInWithEmailCode(QString email, QString code) {
    QPointer<AuthClient> self(this);
    auto verifying = VerifyOtpClient::verify(email, code);
    const auto answer = co_await std::move(verifying);
    if (!self) co_return std::unexpected(SignInError(VerifyOtpError::invalidResponse()));
    if (!answer) co_return std::unexpected(SignInError(answer.error()));
    auto taking = backend_.setSession(answer->accessToken, answer->refreshToken);
    const auto live = co_await std::move(taking);
    if (!self) co_return std::unexpected(SignInError(VerifyOtpError::invalidResponse()));
    if (!live) co_return std::unexpected(SignInError(live.error()));

    StoredSession record;
    record.accessToken = live->accessToken;
    record.refreshToken = live->refreshToken;
    record.expiresAt = live->accessToken == answer->accessToken ? answer->expiresAt : live->expiresAt;
    if (answer->user && answer->user->id) record.userId = *answer->user->id;
    record.email = answer->user && answer->user->email ? *answer->user->email : email;

    const quint64 generation = ++generation_;
    publish(record);
    log_.info(u"Email-code sign-in succeeded for user=%1"_s.arg(record.userIdForLog()));
    auto saving = store(record, generation);
    co_await std::move(saving);
    co_return std::expected<void, SignInError>{};
}

}  // namespace corvane
