#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"

namespace corvane {
namespace {

const Log& log() {
    static const Log l("app");
    return l;
}

// A folder only this user can use: XDG_RUNTIME_DIR when it is ours and
// private, else /tmp/quillory-<uid> created with mode 0700.
QString privateFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        struct stat st{};
        if (::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            (st.st_mode & 077) == 0)
            return QString::fromLocal8Bit(runtime);
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/quillory-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700);
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    if ((st.st_mode & 077) != 0) ::chmod(path.constData(), 0700);
    return folder;
}

// The X display this process runs on, as a file name: "0" for ":0" or
// ":0.1", "host-10" for "host:10.0". A display's screens share one instance.
QString displayName() {
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY")).trimmed();
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return {};
    QString host = display.left(colon);
    QString number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf(QLatin1Char('.')); dot >= 0) number.truncate(dot);
    if (host == u"unix") host.clear();
    QString name = host.isEmpty() ? number : host + QLatin1Char('-') + number;
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'.' && c != u'_') c = u'_';
    // A socket path has room for about a hundred bytes.
    if (name.size() > 40)
        name = QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    return name;
}

// The process and user at the other end of a connected local socket.
std::optional<ucred> peerOf(const QLocalSocket& socket) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    const int fd = int(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
    return cred;
}

// The peer of a local socket must be this same user.
bool peerIsThisUser(QLocalSocket* socket) {
    const auto peer = peerOf(*socket);
    return peer && peer->uid == ::getuid();
}

}  // namespace

QString SingleInstance::socketPath() {
    const QString folder = privateFolder();
    if (folder.isEmpty()) return {};
    const QString display = displayName();
    if (display.isEmpty()) return folder + QStringLiteral("/quillory-instance");
    return folder + QStringLiteral("/quillory-instance-") + display;
}

QByteArray SingleInstance::encode(const Message& message) {
    if (message.kind == Message::Kind::link) return "link " + message.link.toUtf8() + '\n';
    if (message.kind == Message::Kind::capture) return "capture\n";
    return "reopen\n";
}

std::optional<SingleInstance::Message> SingleInstance::decode(const QByteArray& line) {
    QByteArray text = line;
    if (text.endsWith('\n')) text.chop(1);
    if (text == "reopen") return Message{};
    if (text == "capture") return Message{Message::Kind::capture, {}};
    if (text.startsWith("link ")) {
        Message m;
        m.kind = Message::Kind::link;
        m.link = QString::fromUtf8(text.mid(5));
        if (m.link.isEmpty() || m.link.contains(QLatin1Char('\n'))) return std::nullopt;
        return m;
    }
    return std::nullopt;
}

SingleInstance::Handover SingleInstance::handOver(const Message& message, int answerMs) {
    using Result = Handover::Result;
    const QString path = socketPath();
    const QByteArray encoded = encode(message);
    if (path.isEmpty() || encoded.size() > maxMessageBytes) return {};
    QLocalSocket socket;
    socket.connectToServer(path);
    // Connecting to a listening socket is answered by the system, not by the
    // instance, so it is quick even when the instance is busy.
    if (!socket.waitForConnected(2000)) return {};
    Handover handover{Result::unanswered, 0};
    if (const auto holder = peerOf(socket); holder && holder->pid > 0) handover.holderPid = holder->pid;
    socket.write(encoded);
    if (!socket.waitForBytesWritten(answerMs)) return handover;
    // The running instance answers "ok" once it has taken the message.
    while (socket.bytesAvailable() < 3 && socket.waitForReadyRead(answerMs)) {
    }
    if (socket.readAll().startsWith("ok")) handover.result = Result::taken;
    return handover;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}
SingleInstance::~SingleInstance() = default;

bool SingleInstance::listen() {
    const QString path = socketPath();
    if (path.isEmpty()) {
        log().error(QStringLiteral("No private folder for the instance socket"));
        return false;
    }
    {
        // Someone answering on the socket is a running instance. A socket file
        // nobody answers on was left by a process that died.
        // A stopped or hung instance still takes connections (the system
        // queues them for it); its pid tells the user which one it is.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) {
            const auto holder = peerOf(probe);
            holderPid_ = holder && holder->pid > 0 ? holder->pid : -1;
            return false;
        }
    }
    QLocalServer::removeServer(path);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        log().error(QStringLiteral("Cannot listen for other launches: %1").arg(server_->errorString()));
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            log().error(QStringLiteral("Refused a launch message from another user"));
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    if (socket->property("quilloryDone").toBool()) return;
    auto refuseTooLong = [socket] {
        socket->setProperty("quilloryDone", true);
        log().error(QStringLiteral("Launch message too long; dropped"));
        socket->abort();
    };
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxMessageBytes) refuseTooLong();
        return;
    }
    const QByteArray line = socket->readLine(maxMessageBytes + 1);
    // A line that did not end within the limit is refused whole, never cut
    // short and taken for a shorter link.
    if (!line.endsWith('\n')) return refuseTooLong();
    socket->setProperty("quilloryDone", true);
    const auto message = decode(line);
    if (!message) {
        log().error(QStringLiteral("Unreadable launch message; dropped"));
        socket->disconnectFromServer();
        return;
    }
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT messageReceived(*message);
}

}  // namespace corvane
