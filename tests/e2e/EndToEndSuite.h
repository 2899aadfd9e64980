#pragma once

// What the end-to-end suites share: a folder of the run's own, the fixture
// service and one quillory for all of a suite's cases; nobody stays signed in
// after the run, and a case that failed half-way leaves no overlay open.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EndToEndProcesses.h"
#include "account/SessionKeychain.h"

namespace corvane::test {

class EndToEndSuite : public ::testing::Test {
protected:
    // The keychain emptied, the run's folder made and the fixture started.
    static void beginSuite(const QString& name) {
        test::await(SessionKeychain::standard().clear());
        dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/quillory-%1-XXXXXX").arg(name));
        fixture = new FixtureProcess;
        ASSERT_TRUE(fixture->start());
    }
    // quillory past its first run, with a short watchdog so a hanging request
    // ends within the run, started and signed in through a link.
    static void startSignedIn(int watchdogSeconds) {
        app = new QuilloryProcess(dir->path() + QStringLiteral("/app"), fixture->baseUrl());
        app->markFirstRunDone();
        app->setEnvironment(QStringLiteral("QUILLORY_WATCHDOG_SECONDS"), QString::number(watchdogSeconds));
        ASSERT_TRUE(app->start()) << app->log().toStdString();
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Registered hotkey"))) << app->log().toStdString();
        ASSERT_TRUE(app->signInWithLink()) << app->log().toStdString();
    }
    // beginSuite, then startSignedIn: what a suite of presses into other
    // applications starts from.
    static void beginSignedInSuite(const QString& name, int watchdogSeconds) {
        beginSuite(name);
        if (HasFatalFailure()) return;
        startSignedIn(watchdogSeconds);
    }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
        delete fixture;
        fixture = nullptr;
        delete dir;
        dir = nullptr;
        test::await(SessionKeychain::standard().clear());
    }
    void TearDown() override {
        if (HasFailure() && app && app->running()) {
            pressKeys(QStringLiteral("Escape"));
            waitUntil([] { return viewableWindowsOf(app->pid()).isEmpty(); }, 5000);
        }
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline FixtureProcess* fixture = nullptr;
    static inline QuilloryProcess* app = nullptr;
};

}  // namespace corvane::test
