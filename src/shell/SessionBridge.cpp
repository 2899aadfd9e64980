/*
 * Puts one process-wide object between the windows and the account code, and keeps no session
 * state of its own. Queries read the current session from AuthClient, the sign-in calls turn a
 * failed result into its description, and AuthClient's session signal is passed on as the bridge's
 * own.
 */
#include "shell/SessionBridge.h"

#include "account/AuthClient.h"
#include "account/MagicLinkClient.h"
#include "data/MemoriesStore.h"

namespace corvane {

SessionBridge& SessionBridge::shared() {
    // Created on the first call and never deleted, so callers may keep the reference until the
    // process ends.
    static auto* bridge = new SessionBridge;
    return *bridge;
}

SessionBridge::SessionBridge() {
    connect(&AuthClient::shared(), &AuthClient::sessionChanged, this, &SessionBridge::sessionChanged);
    // The memories go with every rewrite, whether or not a window was ever
    // opened: the store follows the session from the app's start on.
    MemoriesStore::shared();
}

bool SessionBridge::isSignedIn() const { return AuthClient::shared().isSignedIn(); }

std::optional<QString> SessionBridge::email() const {
    const auto& session = AuthClient::shared().session();
    // An empty result has two causes, no session or a session without an address; use isSignedIn()
    // to tell them apart.
    return session ? session->email : std::nullopt;
}

QCoro::Task<std::optional<QString>> SessionBridge::requestEmailCode(QString email) {
    const auto result = co_await MagicLinkClient::sendCode(std::move(email));
    if (result) co_return std::nullopt;
    co_return result.error().description();
}

QCoro::Task<std::optional<QString>> SessionBridge::signInWithEmailCode(QString email, QString code) {
    const auto result = co_await AuthClient::shared().signInWithEmailCode(std::move(email), std::move(code));
    if (result) co_return std::nullopt;
    co_return result.error().description();
}

QCoro::Task<std::optional<QString>> SessionBridge::handleDeepLink(QUrl url) {
    const auto result = co_await AuthClient::shared().handleDeepLink(std::move(url));
    if (result) co_return std::nullopt;
    co_return result.error().description();
}

QCoro::Task<> SessionBridge::signOut() { co_await AuthClient::shared().signOut(); }

}  // namespace corvane
