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

    // How handing a message over went.
    struct Handover {
        enum class Result {
            taken,       // a running instance answered that it has it
            noInstance,  // nobody listens: nothing was sent
            unanswered,  // it was sent, but no answer came in time (a stopped
                         // or hung instance; a busy one may still act on it)
        };
        Result result = Result::noInstance;
        // The process at the other end, when one was reached.
        qint64 holderPid = 0;
    };

    // Hands `message` to a running instance, waiting up to `answerMs` for it
    // to say it has it. A message longer than maxMessageBytes is never sent.
    static Handover handOver(const Message& message, int answerMs = 2000);
    // handOver(), true when a running instance took the message.
    static bool forward(const Message& message, int timeoutMs = 2000) {
        return handOver(message, timeoutMs).result == Handover::Result::taken;
    }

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
