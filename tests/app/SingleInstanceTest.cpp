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
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved); }

    // forward() blocks, so it runs on its own thread while this one serves.
    bool forwardFromAnotherThread(const Message& message) {
        auto result = std::async(std::launch::async, [message] { return SingleInstance::forward(message, 3000); });
        test::waitUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000);
        return result.get();
    }

    QTemporaryDir runtime;
    QByteArray saved;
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
    EXPECT_EQ(SingleInstance::socketPath(), runtime.path() + QStringLiteral("/quillory-instance"));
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

TEST_F(SingleInstanceTest, LeftoverSocketFileOfADeadInstanceIsReplaced) {
    {
        std::ofstream(SingleInstance::socketPath().toStdString()) << "stale";
    }
    SingleInstance running;
    EXPECT_TRUE(running.listen());
}

// A holder that takes connections but never answers, as a stopped instance
// does: a later launch can neither hand over nor take the socket, and learns
// which process holds it.
TEST_F(SingleInstanceTest, AHolderThatNeverAnswersIsNamedAndKeepsTheSocket) {
    const QByteArray path = QFile::encodeName(SingleInstance::socketPath());
    const int holder = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(holder, 8), 0);

    EXPECT_FALSE(SingleInstance::forward(Message{}, 300));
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
    for (const QByteArray& payload : {QByteArray("hello there\n"), QByteArray(40 * 1024, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::socketPath());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(payload);
        socket.flush();
        test::waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 2000);
        EXPECT_EQ(socket.state(), QLocalSocket::UnconnectedState);
    }
    EXPECT_EQ(received.count(), 0);
}

}  // namespace
