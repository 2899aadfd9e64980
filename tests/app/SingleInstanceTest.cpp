#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <fstream>
#include <future>
#include <thread>

#include "QtTestSupport.h"
#include "app/SingleInstance.h"
#include "core/Log.h"

using namespace corvane;
using Message = SingleInstance::Message;

namespace {

// Each test gets its own private runtime folder, so instances never meet.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        saved = qgetenv("XDG_RUNTIME_DIR");
        savedDisplay = qgetenv("DISPLAY");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        qputenv("DISPLAY", ":0");
    }
    void TearDown() override {
        qputenv("XDG_RUNTIME_DIR", saved);
        qputenv("DISPLAY", savedDisplay);
    }

    // forward() blocks, so it runs on its own thread while this one serves.
    bool forwardFromAnotherThread(const Message& message) {
        auto result = std::async(std::launch::async, [message] { return SingleInstance::forward(message, 3000); });
        test::waitUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000);
        return result.get();
    }

    QTemporaryDir runtime;
    QByteArray saved;
    QByteArray savedDisplay;
};

TEST_F(SingleInstanceTest, MessagesSurviveTheWire) {
    Message link;
    link.kind = Message::Kind::link;
    link.link = QStringLiteral("quillory://auth-callback#access_token=a&refresh_token=b");
    for (const Message& m : {Message{}, link, Message{Message::Kind::capture, {}}}) {
        const auto decoded = SingleInstance::decode(SingleInstance::encode(m));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->kind, m.kind);
        EXPECT_EQ(decoded->link, m.link);
    }
    for (const char* bad : {"", "open\n", "link \n", "link\n", "reopen please\n", "capture now\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SingleInstance::decode(QByteArray(bad)).has_value());
    }
}

TEST_F(SingleInstanceTest, SocketLivesInThePrivateRuntimeFolder) {
    EXPECT_EQ(SingleInstance::socketPath(), runtime.path() + QStringLiteral("/quillory-instance-0"));
    // A runtime folder that others can enter is not used.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    EXPECT_FALSE(SingleInstance::socketPath().startsWith(runtime.path()));
}

TEST_F(SingleInstanceTest, NobodyListeningMeansForwardFails) { EXPECT_FALSE(SingleInstance::forward(Message{}, 500)); }

TEST_F(SingleInstanceTest, LaterLaunchHandsItsArgumentToTheRunningOne) {
    SingleInstance running;
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::messageReceived);

    SingleInstance second;
    EXPECT_FALSE(second.listen());

    Message link;
    link.kind = Message::Kind::link;
    link.link = QStringLiteral("quillory://auth-callback?access_token=x&refresh_token=y");
    EXPECT_TRUE(forwardFromAnotherThread(link));
    EXPECT_TRUE(forwardFromAnotherThread(Message{}));
    ASSERT_EQ(received.count(), 2);
    const auto first = received.at(0).at(0).value<Message>();
    EXPECT_EQ(first.kind, Message::Kind::link);
    EXPECT_EQ(first.link, link.link);
    EXPECT_EQ(received.at(1).at(0).value<Message>().kind, Message::Kind::reopen);
}

// The same user on two X displays (a second seat, a nested or remote session)
// runs one instance on each, and a launch reaches the one of its own display.
TEST_F(SingleInstanceTest, EachDisplayHasItsOwnInstance) {
    SingleInstance first;
    ASSERT_TRUE(first.listen());
    QSignalSpy toFirst(&first, &SingleInstance::messageReceived);
    qputenv("DISPLAY", ":1");
    SingleInstance second;
    ASSERT_TRUE(second.listen()) << "the instance on :0 kept :1 from starting its own";
    QSignalSpy toSecond(&second, &SingleInstance::messageReceived);

    Message link;
    link.kind = Message::Kind::link;
    link.link = QStringLiteral("quillory://auth-callback#access_token=a&refresh_token=b");
    // Screens of one display share its instance; "unix:" names the local display too.
    const struct {
        const char* display;
        QSignalSpy* reaches;
    } launches[] = {{":1", &toSecond}, {":0", &toFirst}, {":1.1", &toSecond}, {"unix:0.0", &toFirst}};
    for (const auto& launch : launches) {
        SCOPED_TRACE(launch.display);
        qputenv("DISPLAY", launch.display);
        const qsizetype before = toFirst.count() + toSecond.count();
        EXPECT_TRUE(forwardFromAnotherThread(link));
        EXPECT_EQ(toFirst.count() + toSecond.count(), before + 1);
        ASSERT_FALSE(launch.reaches->isEmpty());
        EXPECT_EQ(launch.reaches->constLast().at(0).value<Message>().link, link.link);
    }
    EXPECT_EQ(toFirst.count(), 2);
    EXPECT_EQ(toSecond.count(), 2);

    // A third display has nobody yet; a remote display is another one again.
    for (const char* display : {":2", "localhost:0.0"}) {
        qputenv("DISPLAY", display);
        EXPECT_FALSE(SingleInstance::forward(Message{}, 500)) << display;
    }
}

TEST_F(SingleInstanceTest, LeftoverSocketFileOfADeadInstanceIsReplaced) {
    {
        std::ofstream(SingleInstance::socketPath().toStdString()) << "stale";
    }
    SingleInstance running;
    EXPECT_TRUE(running.listen());
}

// A holder that takes connections but never answers, as a stopped instance
// does: a later launch can neither hand over nor take the socket, and learns
// which process holds it. It also learns that what it sent may yet be read,
// so it must not send it again: nobody listening is a different answer.
TEST_F(SingleInstanceTest, AHolderThatNeverAnswersIsNamedAndKeepsTheSocket) {
    const QByteArray path = QFile::encodeName(SingleInstance::socketPath());
    const int holder = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    EXPECT_EQ(SingleInstance::handOver(Message{}, 100).result, SingleInstance::Handover::Result::noInstance);
    ASSERT_EQ(::listen(holder, 8), 0);

    const auto handover = SingleInstance::handOver(Message{}, 300);
    EXPECT_EQ(handover.result, SingleInstance::Handover::Result::unanswered);
    EXPECT_EQ(handover.holderPid, ::getpid());
    SingleInstance second;
    EXPECT_FALSE(second.listen());
    EXPECT_EQ(second.holderPid(), ::getpid());
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(path))) << "the holder's socket stays";
    ::close(holder);
}

TEST_F(SingleInstanceTest, GarbageAndOversizedMessagesAreDropped) {
    SingleInstance running;
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::messageReceived);
    LogCapture logs;
    // A whole line over 16 KB is refused, not cut down to a shorter link.
    const QByteArray longLink = "link quillory://auth-callback#access_token=" + QByteArray(20 * 1024, 'a') + '\n';
    for (const QByteArray& payload : {QByteArray("hello there\n"), QByteArray(40 * 1024, 'x'), longLink}) {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::socketPath());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(payload);
        socket.flush();
        test::waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 2000);
        EXPECT_EQ(socket.state(), QLocalSocket::UnconnectedState);
    }
    EXPECT_EQ(received.count(), 0);
    EXPECT_EQ(logs.count(Log::Level::Error, QStringLiteral("Launch message too long; dropped")), 2);
}

}  // namespace
