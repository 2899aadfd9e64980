#include "account/SessionKeychain.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <deque>
#include <functional>

#include "account/SharedResult.h"

namespace corvane {

using namespace Qt::StringLiterals;

namespace {

// All keychain jobs run on this thread, one after another in the order they
// were started. Its event loop delivers the Secret Service answers; each
// outcome is handed back to the application thread, where the caller awaits it.
class KeychainThread {
public:
    static KeychainThread& instance() {
        static auto* worker = new KeychainThread;
        return *worker;
    }

    QObject* context() const { return context_; }

    // On the keychain thread: runs `start` once the jobs before it finished.
    void enqueue(std::function<void()> start) {
        queue_.push_back(std::move(start));
        if (!busy_) startNext();
    }
    // On the keychain thread: the running job finished.
    void startNext() {
        busy_ = !queue_.empty();
        if (!busy_) return;
        auto start = std::move(queue_.front());
        queue_.pop_front();
        start();
    }

private:
    KeychainThread() {
        thread_ = new QThread;
        thread_->setObjectName(u"keychain"_s);
        context_ = new QObject;
        context_->moveToThread(thread_);
        thread_->start();
        qAddPostRoutine([] {
            auto& self = instance();
            self.thread_->quit();
            self.thread_->wait();
        });
    }

    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
};

// A finished job's outcome.
struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

// Runs one job on the keychain thread; the awaiting coroutine resumes on the
// application thread once the job has finished.
template <typename Make>
QCoro::Task<JobOutcome> runJob(Make make) {
    SharedResult<JobOutcome> result;
    QObject* home = QCoreApplication::instance();
    auto* worker = &KeychainThread::instance();
    std::function<void()> start = [make = std::move(make), result, home, worker] {
        auto [job, readsData] = make(worker->context());
        QObject::connect(job, &QKeychain::Job::finished, worker->context(),
                         [result, readsData, home, worker](QKeychain::Job* done) {
                             JobOutcome outcome;
                             outcome.error = done->error();
                             outcome.errorString = done->errorString();
                             if (readsData && outcome.error == QKeychain::NoError)
                                 outcome.data = static_cast<QKeychain::ReadPasswordJob*>(done)->binaryData();
                             QMetaObject::invokeMethod(
                                 home, [result, outcome]() mutable { result.set(std::move(outcome)); },
                                 Qt::QueuedConnection);
                             worker->startNext();
                         });
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->start();
    };
    QMetaObject::invokeMethod(
        worker->context(), [worker, start = std::move(start)]() mutable { worker->enqueue(std::move(start)); },
        Qt::QueuedConnection);
    co_return co_await result.wait();
}

QString describe(const JobOutcome& outcome) {
    return outcome.errorString.isEmpty() ? u"keychain error %1"_s.arg(int(outcome.error)) : outcome.errorString;
}

}  // namespace

SessionKeychain& SessionKeychain::standard() {
    static auto* keychain = new SessionKeychain;
    return *keychain;
}

SessionKeychain::SessionKeychain(QString service, QString key) : service_(std::move(service)), key_(std::move(key)) {}

SessionKeychain::~SessionKeychain() = default;

QCoro::Task<SessionKeychain::ReadResult> SessionKeychain::readItem() const {
    const QString service = service_;
    const QString key = key_;
    auto make = [service, key](QObject* parent) {
        auto* job = new QKeychain::ReadPasswordJob(service, parent);
        job->setKey(key);
        return std::pair<QKeychain::Job*, bool>{job, true};
    };
    // Built outside the co_await: g++ 12 destroys temporaries there twice.
    auto running = runJob(std::move(make));
    const auto outcome = co_await std::move(running);
    ReadResult result;
    if (outcome.error == QKeychain::NoError) {
        result.status = ReadResult::Status::found;
        result.data = outcome.data;
    } else if (outcome.error == QKeychain::EntryNotFound) {
        result.status = ReadResult::Status::notFound;
    } else {
        result.status = ReadResult::Status::failed;
        result.error = describe(outcome);
    }
    co_return result;
}

QCoro::Task<std::expected<void, QString>> SessionKeychain::writeItem(QByteArray data) const {
    const QString service = service_;
    const QString key = key_;
    auto make = [service, key, data](QObject* parent) {
        auto* job = new QKeychain::WritePasswordJob(service, parent);
        job->setKey(key);
        job->setBinaryData(data);
        return std::pair<QKeychain::Job*, bool>{job, false};
    };
    auto running = runJob(std::move(make));
    const auto outcome = co_await std::move(running);
    if (outcome.error != QKeychain::NoError) co_return std::unexpected(describe(outcome));
    co_return std::expected<void, QString>{};
}

QCoro::Task<std::expected<void, QString>> SessionKeychain::removeItem() const {
    const QString service = service_;
    const QString key = key_;
    auto make = [service, key](QObject* parent) {
        auto* job = new QKeychain::DeletePasswordJob(service, parent);
        job->setKey(key);
        return std::pair<QKeychain::Job*, bool>{job, false};
    };
    auto running = runJob(std::move(make));
    const auto outcome = co_await std::move(running);
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        co_return std::unexpected(describe(outcome));
    co_return std::expected<void, QString>{};
}

QCoro::Task<std::optional<StoredSession>> SessionKeychain::load() const {
    const auto item = co_await readItem();
    switch (item.status) {
    case ReadResult::Status::notFound:
        lastKnown_.reset();
        co_return std::nullopt;
    case ReadResult::Status::failed:
        log_.error(u"Failed to load session: %1"_s.arg(item.error));
        co_return std::nullopt;
    case ReadResult::Status::found: break;
    }
    // The empty record is what a sign-out leaves when the item could not be deleted.
    if (item.data.isEmpty()) {
        lastKnown_.reset();
        co_return std::nullopt;
    }
    auto session = StoredSession::fromJson(item.data);
    if (!session) {
        log_.error(u"Failed to load session: %1"_s.arg(session.error().description));
        co_return std::nullopt;
    }
    lastKnown_ = *session;
    co_return std::optional<StoredSession>(*session);
}

QCoro::Task<bool> SessionKeychain::save(StoredSession session) const {
    auto writing = writeItem(session.toJson());
    if (auto written = co_await std::move(writing); !written) {
        log_.error(u"Failed to save session: %1"_s.arg(written.error()));
        co_return false;
    }
    log_.debug(u"Saved session for user=%1"_s.arg(session.userIdForLog()));
    lastKnown_ = session;
    co_return true;
}

QCoro::Task<bool> SessionKeychain::clear() const {
    if (auto removed = co_await removeItem(); !removed) {
        log_.error(u"Failed to clear session: %1"_s.arg(removed.error()));
        co_return false;
    }
    log_.debug(u"Cleared session"_s);
    lastKnown_.reset();
    co_return true;
}

QCoro::Task<bool> SessionKeychain::saveSignedOutRecord() const {
    auto writing = writeItem(QByteArray());
    if (auto written = co_await std::move(writing); !written) {
        log_.error(u"Failed to save session: %1"_s.arg(written.error()));
        co_return false;
    }
    log_.debug(u"Saved signed-out record"_s);
    lastKnown_.reset();
    co_return true;
}

}  // namespace corvane
