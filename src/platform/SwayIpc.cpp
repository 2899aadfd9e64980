/*
 * Sends one command to sway over a Unix socket and turns the JSON answer into a bool. Each call of
 * run opens its own connection, writes one message, reads the fixed-size header of the answer and
 * then as many bytes as that header announces. The Socket it holds closes the descriptor on every
 * way out. moveWindow formats a command and hands it to run. The calling thread blocks while it
 * waits, so a slow compositor holds up whatever runs there.
 */
#include "platform/SwayIpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/Log.h"

namespace corvane::platform::sway_ipc {
namespace {

const Log& log() {
    static const Log l("sway");
    return l;
}

constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr quint32 runCommand = 0;
// The magic's 6 bytes, without a terminating zero, and two 32-bit words for payload length and
// message type: 14 bytes.
constexpr int headerSize = int(sizeof magic) + 8;
// sway answers from its event loop; a compositor that does not answer in
// this time is not waited for.
constexpr int answerTimeoutMs = 500;

struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

// send may take only part of the bytes, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a closed peer into an error return; without it SIGPIPE would end the process by default.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// The timeout starts again before each read: it limits how long sway may stay silent, not the
// whole transfer. End of stream before `size` bytes counts as failure.
bool readExactly(int fd, char* into, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, answerTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::read(fd, into + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

}  // namespace

bool run(const QByteArray& command) {
    const QByteArray path = qgetenv("SWAYSOCK");
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    // The strict size check above leaves at least one byte of the zeroed sun_path after the name,
    // which terminates it.
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    Socket socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0 || ::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        log().error(QStringLiteral("Could not reach sway: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }

    QByteArray message(magic, sizeof magic);
    const quint32 header[2] = {quint32(command.size()), runCommand};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(command);
    char answerHeader[headerSize];
    if (!writeAll(socket.fd, message) || !readExactly(socket.fd, answerHeader, headerSize) ||
        std::memcmp(answerHeader, magic, sizeof magic) != 0) {
        log().error(QStringLiteral("sway did not answer a command"));
        return false;
    }
    // The length sits at offset 6 of a char buffer, so it is copied out rather than read through a
    // cast pointer, which could be misaligned.
    quint32 length;
    std::memcpy(&length, answerHeader + sizeof magic, 4);
    // An answer to one command is a short list of results.
    if (length > 1 << 16) return false;
    QByteArray answer(qsizetype(length), Qt::Uninitialized);
    if (!readExactly(socket.fd, answer.data(), answer.size())) return false;

    const QJsonArray results = QJsonDocument::fromJson(answer).array();
    // Bytes that are not a JSON array also end up here as an empty array.
    if (results.isEmpty()) return false;
    for (const QJsonValue& result : results) {
        if (!result.toObject().value(QStringLiteral("success")).toBool()) {
            log().error(QStringLiteral("sway refused \"%1\": %2")
                            .arg(QString::fromUtf8(command), result.toObject().value(QStringLiteral("error")).toString()));
            return false;
        }
    }
    return true;
}

bool moveWindow(quint32 window, QPoint topLeft) {
    if (!window) return false;
    return run(QStringLiteral("[id=%1] move absolute position %2 %3")
                   .arg(window)
                   .arg(topLeft.x())
                   .arg(topLeft.y())
                   .toUtf8());
}

}  // namespace corvane::platform::sway_ipc
