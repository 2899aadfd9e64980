#pragma once

// The account store's service as the signed-in user "fixture-user" against
// whatever the fixture service is set as the service base URL; the tier
// mirror is left alone.

#include "account/AccountStore.h"
#include "account/ProfilesUserClient.h"

namespace corvane::test {

inline AccountStore::Service fixtureAccountService(const QString& userId = QStringLiteral("fixture-user")) {
    AccountStore::Service s;
    s.currentUserId = [userId] { return std::optional<QString>(userId); };
    s.fetchProfile = [] { return ProfilesUserClient::fetch(); };
    s.patchProfile = [](std::optional<bool> history, std::optional<QString> name, std::optional<OutputStyle> style,
                        std::optional<QString> model) {
        return ProfilesUserClient::patch(history, std::move(name), style, std::move(model));
    };
    s.cacheHotkeyTier = [](ModelTier) {};
    s.clearHotkeyTier = [] {};
    return s;
}

}  // namespace corvane::test
