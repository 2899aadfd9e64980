#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

#include "account/AuthBackendError.h"
#include "core/HttpSession.h"

namespace corvane {

// Our client of the hosted backend's REST auth API: the four operations the
// session life cycle needs. Every request carries the publishable key as
// "apikey"; requests made for the user also carry "Authorization: Bearer".
// The client keeps its own copy of the live session, as the backend's client
// libraries do. Nothing here logs tokens.
class AuthBackendClient {
public:
    struct Config {
        QString baseUrl;  // e.g. "https://auth.example.com", no trailing slash
        QString publishableKey;
    };

    struct User {
        QString id;  // a UUID as the backend writes it
        std::optional<QString> email;
    };

    struct Session {
        QString accessToken;
        QString refreshToken;
        std::optional<double> expiresAt;  // seconds since 1970; always set after a refresh
        std::optional<User> user;
    };

    template <typename T>
    using Result = std::expected<T, AuthBackendError>;

    explicit AuthBackendClient(Config config);

    // Takes the tokens as the live session: refreshes first when the access
    // token has expired, then confirms the user with the backend. Returns the
    // live session, whose tokens differ from the given ones after a refresh.
    QCoro::Task<Result<Session>> setSession(QString accessToken, QString refreshToken);
    // Buys a new session with the refresh token. A session the backend no
    // longer knows fails with sessionMissing.
    QCoro::Task<Result<Session>> refreshSession(QString refreshToken);
    // The user of the live session.
    QCoro::Task<Result<User>> currentUser();
    // Ends every session of the user everywhere. The live session is dropped
    // first, whatever the backend answers; without one, `fallbackAccessToken`
    // is revoked when given.
    QCoro::Task<Result<void>> signOut(std::optional<QString> fallbackAccessToken = std::nullopt);

    const std::optional<Session>& session() const { return session_; }
    // Puts back a session held before (no request is made).
    void adoptSession(std::optional<Session> session);

    const Config& config() const { return config_; }

    // The "exp" claim of a JWT access token, or nothing when it has none.
    static std::optional<double> tokenExpiry(const QString& accessToken);
    // The error codes with which the backend says a session or refresh token is gone.
    static bool meansSessionMissing(int status, const QString& errorCode, const QString& message);

private:
    HttpRequest request(const QByteArray& method, const QString& path) const;
    QCoro::Task<Result<User>> fetchUser(QString accessToken);
    static AuthBackendError apiError(const HttpResponse& response);

    Config config_;
    std::optional<Session> session_;
    // Bumped whenever the live session is replaced or dropped, so an answer
    // that arrives after that does not bring the old session back.
    quint64 epoch_ = 0;
    // False once the client is gone: a request it started may still finish
    // after that, and must then leave the client's state alone.
    struct Alive {
        std::shared_ptr<bool> flag = std::make_shared<bool>(true);
        Alive() = default;
        Alive(const Alive&) : Alive() {}
        Alive& operator=(const Alive&) { return *this; }
        ~Alive() { *flag = false; }
    };
    Alive alive_;
};

}  // namespace corvane
