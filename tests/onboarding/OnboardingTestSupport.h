#pragma once

// What the first-run tests share: a fixture service for the sign-in calls,
// an auth client on it with its session kept in memory, and a trust check
// the test switches.

#include <QCoreApplication>

#include <memory>

#include "FixtureService.h"
#include "MemoryKeychain.h"
#include "account/AuthClient.h"
#include "onboarding/OnboardingViewModel.h"
#include "routes/FixtureRoutes.h"

namespace corvane::test {

struct SignInBackend {
    FixtureService fixture;
    MemoryKeychain keychain;
    std::unique_ptr<AuthClient> auth;

    SignInBackend() {
        qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
        auth = std::make_unique<AuthClient>(keychain, AuthBackendClient::Config{fixture.baseUrl(), u"test-key"_qs});
    }
};

// Trust as the test sets it; counts the checks and the prompts.
struct SwitchableTrust {
    std::shared_ptr<bool> trusted = std::make_shared<bool>(false);
    std::shared_ptr<int> checks = std::make_shared<int>(0);
    std::shared_ptr<int> prompts = std::make_shared<int>(0);

    OnboardingViewModel::TrustCheck check() const {
        return {[t = trusted, c = checks] {
                    ++*c;
                    return *t;
                },
                [t = trusted, p = prompts] {
                    ++*p;
                    return *t;
                }};
    }
};

// Runs the queued work of the event loop (tasks start from it).
inline void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace corvane::test
