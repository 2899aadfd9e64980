#include "shell/SessionBridge.h"

namespace corvane {

// Until the account layer is in place nobody can sign in.
SessionBridge& SessionBridge::shared() {
    static auto* bridge = new SessionBridge;
    return *bridge;
}

SessionBridge::SessionBridge() = default;

bool SessionBridge::isSignedIn() const { return false; }
std::optional<QString> SessionBridge::email() const { return std::nullopt; }

QCoro::Task<std::optional<QString>> SessionBridge::requestEmailCode(QString) {
    co_return QStringLiteral("Signing in is not available in this build.");
}

QCoro::Task<std::optional<QString>> SessionBridge::signInWithEmailCode(QString, QString) {
    co_return QStringLiteral("Signing in is not available in this build.");
}

QCoro::Task<std::optional<QString>> SessionBridge::handleDeepLink(QUrl) {
    co_return QStringLiteral("The sign-in link was malformed. Please request a new one.");
}

QCoro::Task<> SessionBridge::signOut() { co_return; }

}  // namespace corvane
