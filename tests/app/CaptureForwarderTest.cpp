/*
 * Starts the built capture program as a child process and judges it by its exit code, its error
 * output and the messages a SingleInstance in this test receives. The child inherits the runtime
 * folder set in SetUp, so both sides meet there. Code 0 goes with a received capture, 1 with no
 * instance listening, and 2 with an argument it does not accept.
 */
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "app/SingleInstance.h"

using namespace corvane;
using Message = SingleInstance::Message;

namespace {

// The real quillory-capture program against an instance in a private runtime folder.
class CaptureForwarderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved); }

    // Runs the forwarder while this thread's event loop serves the instance.
    struct Run {
        int exitCode = -1;
        QByteArray errors;
    };
    Run forward(const QStringList& arguments = {}) {
        QProcess process;
        process.start(QStringLiteral(QUILLORY_CAPTURE_PATH), arguments);
        if (!process.waitForStarted(10000)) return {};
        // Waiting must keep this thread's events running, because the instance that takes the
        // message lives here; a blocking wait would leave the child without an answer.
        test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
        // A crash gives -1, the same as a failed start, so neither can pass for one of the
        // program's own codes.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardError()};
    }

    QTemporaryDir runtime;
    QByteArray saved;
};

TEST_F(CaptureForwarderTest, HandsACaptureToTheRunningInstance) {
    SingleInstance running;
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::messageReceived);

    EXPECT_EQ(forward().exitCode, 0);
    EXPECT_EQ(forward().exitCode, 0);
    ASSERT_EQ(received.count(), 2);
    for (const auto& args : received) EXPECT_EQ(args.at(0).value<Message>().kind, Message::Kind::capture);
}

TEST_F(CaptureForwarderTest, SaysWhenNothingTookIt) {
    const Run alone = forward();
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_TRUE(alone.errors.contains("not running")) << alone.errors.constData();

    // With an instance listening, code 2 can only come from the argument, not from a missing
    // receiver.
    SingleInstance running;
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::messageReceived);
    EXPECT_EQ(forward({QStringLiteral("--now")}).exitCode, 2);
    EXPECT_EQ(received.count(), 0) << "a wrong call sends nothing";
}

}  // namespace
