// Keychain jobs whose keychain goes while they wait on the helper. Unit
// tests have no session bus: the helper answers every job with an error.
#include <QCoreApplication>

#include <QCoroTask>
#include <gtest/gtest.h>

#include <memory>

#include "account/SessionKeychain.h"
#include "core/Task.h"

using namespace corvane;

namespace {

struct Counted {
    int* destroyed;
    ~Counted() { ++*destroyed; }
};

// Each operation still waiting when its keychain is destroyed is unwound
// there and then (each local destroyed once), and nothing resumes it into the
// gone keychain when the helper answers afterwards.
TEST(SessionKeychainJobsTest, JobsWhoseKeychainGoesAreUnwoundNotResumed) {
    using Operation = QCoro::Task<> (*)(const SessionKeychain&);
    const struct {
        const char* name;
        Operation operation;
    } cases[] = {
        {"load",
         [](const SessionKeychain& k) -> QCoro::Task<> {
             auto loading = k.load();
             co_await std::move(loading);
         }},
        {"save",
         [](const SessionKeychain& k) -> QCoro::Task<> {
             StoredSession session;
             session.accessToken = QStringLiteral("a");
             session.refreshToken = QStringLiteral("r");
             auto saving = k.save(session);
             co_await std::move(saving);
         }},
        {"clear",
         [](const SessionKeychain& k) -> QCoro::Task<> {
             auto clearing = k.clear();
             co_await std::move(clearing);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One job in front, so that the dropped ones wait both under way and in the queue.
        auto keychain = std::make_unique<SessionKeychain>(QStringLiteral("com.corvane.Corvane.test"), QStringLiteral("gone"));
        int destroyed = 0;
        int resumed = 0;
        for (int i = 0; i < 2; ++i)
            startTaskNow([&destroyed, &resumed, k = keychain.get(), op = c.operation]() -> QCoro::Task<> {
                Counted local{&destroyed};
                auto running = op(*k);
                co_await std::move(running);
                ++resumed;
            });
        EXPECT_EQ(destroyed, 0) << "waiting on the helper";

        keychain.reset();
        EXPECT_EQ(destroyed, 2);

        // A later keychain's job runs after the dropped ones have finished.
        SessionKeychain later(QStringLiteral("com.corvane.Corvane.test"), QStringLiteral("later"));
        EXPECT_FALSE(QCoro::waitFor(later.load()));
        QCoreApplication::processEvents();
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(resumed, 0);
    }
}

}  // namespace
