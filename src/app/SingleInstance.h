#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace corvane {

// Keeps one running Quillory per user and X display. The first process on a
// display listens on a local socket in the user's private runtime folder
// named after the display; a later launch on the same display hands it its
// argument (a sign-in link, or nothing for "open the app") and exits. A
// launch on another display starts or reaches that display's own instance.
// The desktop's shortcut reaches it the same way, through quillory-capture.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // What a later launch hands over.
    struct Message {
        // capture: the desktop's shortcut for the hotkey was pressed.
        enum class Kind { reopen, link, capture };
        Kind kind = Kind::reopen;
        QString link;
    };

    // The socket path of this user on this display ($DISPLAY) in
    // XDG_RUNTIME_DIR, else in a private folder in /tmp.
    static QString socketPath();

    // The longest message a running instance takes, its newline included;
    // a longer one is refused whole.
    static constexpr qint64 maxMessageBytes = 16 * 1024;

    // Encoded form on the wire: "reopen\n", "link <url>\n" or "capture\n".
    static QByteArray encode(const Message& message);
    static std::optional<Message> decode(const QByteArray& line);

    // Hands `message` to a running instance; true when one took it. A message
    // longer than maxMessageBytes is never sent.
    static bool forward(const Message& message, int timeoutMs = 2000);

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Starts listening; false when another instance holds the socket.
    bool listen();
    // After listen() failed: the process that holds the socket (it accepted a
    // connection), or 0 when the socket could not be set up for another reason.
    qint64 holderPid() const { return holderPid_; }

Q_SIGNALS:
    void messageReceived(const corvane::SingleInstance::Message& message);

private:
    void accept();
    void read(QLocalSocket* socket);

    std::unique_ptr<QLocalServer> server_;
    qint64 holderPid_ = 0;
};

}  // namespace corvane

Q_DECLARE_METATYPE(corvane::SingleInstance::Message)
