#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace corvane::test {

// A loopback HTTP server that speaks the service API (and, as they are added,
// the auth API) for tests and for trying the app by hand. Each route answers
// from a script (status, body, headers, delay), else from its canned default.
// Every request is recorded.
class FixtureService {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string query;  // raw, without "?"
        std::string target;  // the request line's target as sent (still percent-encoded)
        std::multimap<std::string, std::string> headers;
        std::string body;
        // Set once its answer was handed to the connection (after any delay),
        // whether or not the client was still there to take it.
        bool answered = false;
        std::uint64_t sequence = 0;

        std::optional<std::string> header(const std::string& name) const;  // case-insensitive
        QJsonObject json() const;                                          // body as an object ({} if not)
    };

    struct Reply {
        int status = 200;
        std::string body;
        std::multimap<std::string, std::string> headers;
        double delaySeconds = 0;
        // When set, the answer also waits until this is ready: the test
        // decides the moment, whatever the machine's load (30 s at most).
        std::shared_future<void> heldUntil;
        std::string contentType = "application/json";
        // How the answer ends: in full; cut off (the connection closes after the
        // body while Content-Length promised more); or reset (half the body, then
        // the connection is reset).
        // Chunked: no declared length; the body is sent again and again in
        // chunks until `chunkedBytes` went out or the client went away, and
        // `sentBytes` (when given) counts what the client took.
        enum class Ending { Complete, CutOff, Reset, Chunked };
        Ending ending = Ending::Complete;
        std::size_t chunkedBytes = 0;
        std::shared_ptr<std::atomic<std::size_t>> sentBytes;
    };

    using Handler = std::function<Reply(const Request&)>;

    // An answer held back until `release()` (or until this goes away).
    class HeldAnswer {
    public:
        std::shared_future<void> gate() const { return gate_; }
        void release() {
            if (!released_) promise_.set_value();
            released_ = true;
        }
        ~HeldAnswer() { release(); }

    private:
        std::promise<void> promise_;
        std::shared_future<void> gate_ = promise_.get_future().share();
        bool released_ = false;
    };

    FixtureService();  // binds 127.0.0.1 on a free port and starts serving
    explicit FixtureService(int port);
    ~FixtureService();
    FixtureService(const FixtureService&) = delete;
    FixtureService& operator=(const FixtureService&) = delete;

    int port() const { return port_; }
    QString baseUrl() const;  // "http://127.0.0.1:<port>"

    // Answers for METHOD PATH; a path ending in "*" matches by prefix.
    // `script` replaces the standing answer; `scriptOnce` queues answers that are
    // used first, one per request, in order.
    void script(const std::string& method, const std::string& path, Reply reply);
    void scriptOnce(const std::string& method, const std::string& path, Reply reply);
    void handle(const std::string& method, const std::string& path, Handler handler);
    void resetScripts();

    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string& path) const;
    int count(const std::string& path) const;
    void clearRequests();

    // Blocks until `n` requests for `path` were received or `timeoutMs` passed.
    bool waitForRequests(const std::string& path, int n, int timeoutMs = 5000) const;

    // Canned answers of the service routes.
    static Reply json(int status, const QJsonObject& body);
    static Reply json(int status, const std::string& body);
    // A redirect to `location` (e.g. another server's URL).
    static Reply redirect(int status, const std::string& location);
    static QJsonObject cannedImprovement(const QString& prompt);

private:
    struct Route {
        std::deque<Reply> once;
        std::optional<Handler> handler;
    };

    void start(int port);
    Reply dispatch(Request& request);
    void markAnswered(std::uint64_t sequence);
    std::optional<Reply> defaultReply(const Request& request) const;
    Route* findRoute(const std::string& method, const std::string& path);
    Reply control(const Request& request);
    void sleepFor(double seconds) const;

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, Route> routes_;
    std::vector<Request> requests_;
    std::uint64_t nextSequence_ = 1;
};

}  // namespace corvane::test
