/*
 * Answers HTTP on loopback from a background thread, with replies that tests script in advance.
 * Requests go through one handler, which passes paths under /__fixture/ to the control routes and
 * the rest to dispatch. There the request is recorded and its reply chosen: a queued one-time
 * reply, then the route's own handler, then a canned answer, then a 404. The handler waits out the
 * reply's delay and hold before it fills in the response. Routes and recorded requests are shared
 * by server and test threads under mutex_, which the public methods take themselves.
 */
#include "FixtureService.h"
#include "routes/FixtureRoutes.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <httplib.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

namespace corvane::test {

namespace {

std::string lower(std::string s) {
    // The cast matters: tolower is undefined for the negative values a plain char can have.
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

QJsonObject toJson(const FixtureService::Request& r) {
    QJsonObject headers;
    // Names are lower-cased so a reader needs one spelling. A JSON object holds one value per key,
    // so of a repeated header the last one inserted stays.
    for (const auto& [k, v] : r.headers) headers.insert(QString::fromStdString(lower(k)), QString::fromStdString(v));
    return QJsonObject{{QStringLiteral("method"), QString::fromStdString(r.method)},
                       {QStringLiteral("path"), QString::fromStdString(r.path)},
                       {QStringLiteral("query"), QString::fromStdString(r.query)},
                       {QStringLiteral("headers"), headers},
                       {QStringLiteral("body"), QString::fromStdString(r.body)},
                       {QStringLiteral("answered"), r.answered}};
}

// The accepted socket that talks to `peerPort` on loopback. httplib does not
// hand its sockets to handlers; a reset needs one.
int socketOfPeer(int localPort, int peerPort) {
    // Descriptors 0 to 2 are the standard streams. The scan simply tries the numbers after them,
    // as unused ones fail in getsockname and are passed over.
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in local{}, peer{};
        socklen_t n = sizeof local, m = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &n) != 0 || local.sin_family != AF_INET) continue;
        // A listening socket has no peer, so it drops out here.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &m) != 0) continue;
        // Both ports are compared because a client in the same process has a socket for this
        // connection too. With the service on 8080 and the client on 50000, the accepted socket is
        // local 8080, peer 50000, and the client's is the other way round.
        if (ntohs(local.sin_port) == localPort && ntohs(peer.sin_port) == peerPort) return fd;
    }
    return -1;
}

// The content providers run after the request handler has returned, while httplib writes the
// response. They therefore capture copies of what they need and must not refer to `reply`, which
// is gone by then.
void setBody(const FixtureService::Reply& reply, int localPort, int peerPort, httplib::Response& res) {
    using Ending = FixtureService::Reply::Ending;
    switch (reply.ending) {
    case Ending::Complete:
        res.set_content(reply.body, reply.contentType);
        return;
    case Ending::CutOff:
        // Declares more than it sends; returning false closes the connection.
        res.set_content_provider(reply.body.size() + 64, reply.contentType,
                                 [body = reply.body](size_t offset, size_t, httplib::DataSink& sink) {
                                     // A body of 100 bytes is announced as 164. The first call
                                     // writes the 100 and returns true; the second comes with
                                     // offset 100, writes nothing and returns false.
                                     if (offset < body.size()) sink.write(body.data() + offset, body.size() - offset);
                                     return offset < body.size();
                                 });
        return;
    case Ending::Reset:
        res.set_content_provider(
            reply.body.size(), reply.contentType,
            [body = reply.body, localPort, peerPort](size_t offset, size_t, httplib::DataSink& sink) {
                // The first call sends half, so a body of 10 bytes comes back here with offset 5
                // and goes on to the reset below.
                if (offset == 0) {
                    sink.write(body.data(), body.size() / 2);
                    return true;
                }
                // Let the client read the first half, so the reset comes mid-body.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // A zero linger time makes the close that follows a reset (RST).
                const int fd = socketOfPeer(localPort, peerPort);
                // If no socket matches, the response still ends early, but without the forced
                // reset.
                if (fd >= 0) {
                    const linger hard{1, 0};
                    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                }
                return false;
            });
        return;
    case Ending::Chunked:
        res.set_chunked_content_provider(
            reply.contentType, [body = reply.body, total = reply.chunkedBytes, sent = reply.sentBytes](
                                   size_t offset, httplib::DataSink& sink) {
                // The body is repeated until `total` bytes are out: 4 bytes with a total of 10 go
                // out as 4, 4 and 2. An empty body would never move the offset on, so it ends the
                // response at once.
                if (offset >= total || body.empty()) {
                    sink.done();
                    return true;
                }
                const size_t n = std::min(body.size(), total - offset);
                // A failed write means the client has gone; the count below takes in only chunks
                // whose write succeeded.
                if (!sink.write(body.data(), n)) return false;
                if (sent) *sent += n;
                return true;
            });
        return;
    }
}

}  // namespace

std::optional<std::string> FixtureService::Request::header(const std::string& name) const {
    // Header names compare without regard to case, and the first match wins. An absent header
    // gives nullopt, which differs from one with an empty value.
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return std::nullopt;
}

QJsonObject FixtureService::Request::json() const {
    // A body that is not a JSON object gives an empty object, so callers see missing keys and not
    // an error.
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

FixtureService::FixtureService() { start(0); }
FixtureService::FixtureService(int port) { start(port); }

FixtureService::~FixtureService() {
    // Set before stopping the server: replies still in their delay watch this flag, and the join
    // below waits for the requests in progress.
    stopping_ = true;
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

QString FixtureService::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void FixtureService::start(int port) {
    // The handlers are registered before the thread starts, and port_ is set by then too, as the
    // handler reads it.
    server_ = std::make_unique<httplib::Server>();
    server_->set_payload_max_length(64 * 1024 * 1024);
    server_->set_keep_alive_max_count(1000);
    // Stopping waits for idle keep-alive connections; keep that short.
    server_->set_keep_alive_timeout(1);
    server_->set_tcp_nodelay(true);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Request r;
        r.method = req.method;
        r.path = req.path;
        r.target = req.target;
        const auto q = req.target.find('?');
        // For the target "/a?x=1" the query is "x=1"; without a question mark it stays empty.
        // Routes are matched on the path alone.
        if (q != std::string::npos) r.query = req.target.substr(q + 1);
        for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
        r.body = req.body;
        // rfind with position 0 tests for a prefix. dispatch writes the sequence number back into
        // `r`, which markAnswered needs below; control requests are not recorded.
        const Reply reply = r.path.rfind("/__fixture/", 0) == 0 ? control(r) : dispatch(r);
        sleepFor(reply.delaySeconds);
        // A hold that is not released ends after 30 seconds, and stopping the service does not
        // shorten it.
        if (reply.heldUntil.valid()) reply.heldUntil.wait_for(std::chrono::seconds(30));
        res.status = reply.status;
        for (const auto& [k, v] : reply.headers) res.set_header(k, v);
        setBody(reply, port_, req.remote_port, res);
        if (r.sequence) markAnswered(r.sequence);
    };
    // httplib gets one catch-all pattern per method. The real choice of route is made in findRoute
    // for each request, so scripts can change while the server runs.
    const std::string any = ".*";
    server_->Get(any, handler);
    server_->Post(any, handler);
    server_->Put(any, handler);
    server_->Patch(any, handler);
    server_->Delete(any, handler);
    server_->Options(any, handler);

    if (port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
    } else {
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    // Binding is done on the constructing thread so that a failure reaches the caller as an
    // exception, before any thread exists.
    if (port_ <= 0) throw std::runtime_error("fixture service: cannot bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket already listens after binding; wait until the accept loop runs.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Sleeps in slices of 10 ms so that a long delay does not hold up the destructor.
void FixtureService::sleepFor(double seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!stopping_ && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The caller must hold mutex_, and keep it for as long as it uses the returned pointer into
// routes_.
FixtureService::Route* FixtureService::findRoute(const std::string& method, const std::string& path) {
    auto it = routes_.find({method, path});
    // An exact entry ends the search, even when its one-time replies are used up; no pattern is
    // tried after it.
    if (it != routes_.end()) return &it->second;
    // Longest matching prefix pattern.
    Route* best = nullptr;
    size_t bestLen = 0;
    for (auto& [key, route] : routes_) {
        const auto& [m, p] = key;
        if (m != method || p.empty() || p.back() != '*') continue;
        const std::string prefix = p.substr(0, p.size() - 1);
        if (path.rfind(prefix, 0) == 0 && prefix.size() >= bestLen) {
            best = &route;
            bestLen = prefix.size();
        }
    }
    return best;
}

FixtureService::Reply FixtureService::dispatch(Request& request) {
    std::optional<Handler> handler;
    {
        std::lock_guard lock(mutex_);
        // The number is given before the copy is stored, so the record and the caller's request
        // share it. Recording comes before the reply's delay, so a test can see a request that is
        // still waiting for its answer.
        request.sequence = nextSequence_++;
        requests_.push_back(request);
        if (Route* route = findRoute(request.method, request.path)) {
            // One-time replies go out in the order they were queued, ahead of the lasting handler,
            // which takes over when the queue is empty.
            if (!route->once.empty()) {
                Reply r = route->once.front();
                route->once.pop_front();
                return r;
            }
            // Copied so that it can run after the lock is released: a handler may then call back
            // into the service, and a slow one does not block other requests.
            handler = route->handler;
        }
    }
    if (handler) return (*handler)(request);
    if (auto r = defaultReply(request)) return *r;
    return json(404, std::string(R"({"error":"not found"})"));
}

void FixtureService::markAnswered(std::uint64_t sequence) {
    std::lock_guard lock(mutex_);
    // Looked up by number, not by position, since clearRequests may have emptied the list
    // meanwhile; then nothing is marked.
    for (auto& r : requests_)
        if (r.sequence == sequence) r.answered = true;
}

void FixtureService::script(const std::string& method, const std::string& path, Reply reply) {
    // Replaces the route's earlier handler but leaves its queued one-time replies in place.
    handle(method, path, [reply](const Request&) { return reply; });
}

void FixtureService::scriptOnce(const std::string& method, const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    // Creates the route if there is none yet, and otherwise adds to the end of its queue.
    routes_[{method, path}].once.push_back(std::move(reply));
}

void FixtureService::handle(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[{method, path}].handler = std::move(handler);
}

void FixtureService::resetScripts() {
    std::lock_guard lock(mutex_);
    // Drops queued replies as well as handlers, so the canned answers apply again. Recorded
    // requests stay.
    routes_.clear();
}

std::vector<FixtureService::Request> FixtureService::requests() const {
    std::lock_guard lock(mutex_);
    // A copy, so the caller can go through it while the server records more.
    return requests_;
}

std::vector<FixtureService::Request> FixtureService::requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<Request> out;
    for (const auto& r : requests_)
        if (r.path == path) out.push_back(r);
    return out;
}

int FixtureService::count(const std::string& path) const { return int(requests(path).size()); }

void FixtureService::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// Counts what was recorded since the last clearRequests, not since this call, so requests that
// came earlier satisfy it at once.
bool FixtureService::waitForRequests(const std::string& path, int n, int timeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (count(path) >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline, which also gives a timeout of 0 a single check.
    return count(path) >= n;
}

FixtureService::Reply FixtureService::json(int status, const QJsonObject& body) {
    return json(status, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
}

FixtureService::Reply FixtureService::json(int status, const std::string& body) {
    Reply r;
    r.status = status;
    // The text is sent as it stands, without a check that it is JSON.
    r.body = body;
    return r;
}

FixtureService::Reply FixtureService::redirect(int status, const std::string& location) {
    Reply r;
    r.status = status;
    r.headers.emplace("Location", location);
    return r;
}

QJsonObject FixtureService::cannedImprovement(const QString& prompt) { return routes::cannedImprovement(prompt); }

std::optional<FixtureService::Reply> FixtureService::defaultReply(const Request& request) const {
    // Each area of the service keeps its canned answers in routes/.
    for (auto* area : {&routes::improveRoutes, &routes::dataRoutes, &routes::shellRoutes, &routes::appcastRoutes,
                       &routes::authRoutes, &routes::profileRoutes}) {
        // The first area with an answer wins, so the order of the list decides between areas that
        // would answer the same request.
        if (auto reply = area(request)) return reply;
    }
    return std::nullopt;
}

// Control routes for a fixture running as its own process:
//   POST /__fixture/script   {"method","path","status","body","headers":{},"delay","once",
//                             "ending": "cutOff" | "reset"}
//   POST /__fixture/reset    clears scripts and recorded requests
//   GET  /__fixture/requests the recorded requests as a JSON array, each
//                            "answered" once its reply went out
FixtureService::Reply FixtureService::control(const Request& request) {
    // Control routes go by path alone; the method is not looked at. Since they are not recorded,
    // asking for the list does not change it.
    if (request.path == "/__fixture/requests") {
        QJsonArray arr;
        for (const auto& r : requests()) arr.append(toJson(r));
        return json(200, QJsonDocument(arr).toJson(QJsonDocument::Compact).toStdString());
    }
    if (request.path == "/__fixture/reset") {
        resetScripts();
        clearRequests();
        return json(200, std::string("{}"));
    }
    if (request.path == "/__fixture/script") {
        const QJsonObject o = request.json();
        Reply reply;
        reply.status = o.value(QStringLiteral("status")).toInt(200);
        const QJsonValue body = o.value(QStringLiteral("body"));
        // A string body is sent unquoted and unchanged, which allows replies that are not JSON. An
        // object is written out compactly, and a missing body becomes "{}".
        reply.body = body.isString() ? body.toString().toStdString()
                                     : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact).toStdString();
        const QJsonObject headers = o.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            reply.headers.emplace(it.key().toStdString(), it.value().toString().toStdString());
        reply.delaySeconds = o.value(QStringLiteral("delay")).toDouble(0);
        const QString ending = o.value(QStringLiteral("ending")).toString();
        // Any other value, or none, leaves the ending at the default of Reply.
        if (ending == u"cutOff") reply.ending = Reply::Ending::CutOff;
        if (ending == u"reset") reply.ending = Reply::Ending::Reset;
        const std::string method = o.value(QStringLiteral("method")).toString(QStringLiteral("POST")).toStdString();
        const std::string path = o.value(QStringLiteral("path")).toString().toStdString();
        // With "once" the reply is queued for a single request; otherwise it becomes the route's
        // lasting answer.
        if (o.value(QStringLiteral("once")).toBool(false))
            scriptOnce(method, path, reply);
        else
            script(method, path, reply);
        return json(200, std::string("{}"));
    }
    return json(404, std::string(R"({"error":"unknown control route"})"));
}

}  // namespace corvane::test
