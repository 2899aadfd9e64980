#include "account/SessionKeychain.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <future>
#include <mutex>

namespace corvane {

using namespace Qt::StringLiterals;

namespace {

// All keychain jobs run on this thread, one after another. Its event loop
// delivers the Secret Service answers, so the caller can block on a future
// without re-entering its own event loop.
class KeychainThread {
public:
    static KeychainThread& instance() {
        static auto* worker = new KeychainThread;
        return *worker;
    }

    QObject* context() const { return context_; }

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
};

// A finished-job outcome delivered through a promise set from the job's signal.
struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

// Runs one job on the keychain thread and waits for its outcome.
template <typename Make>
JobOutcome runJob(Make make) {
    auto promise = std::make_shared<std::promise<JobOutcome>>();
    auto future = promise->get_future();
    auto* context = KeychainThread::instance().context();
    QMetaObject::invokeMethod(
        context,
        [make = std::move(make), promise, context]() mutable {
            auto [job, readsData] = make(context);
            QObject::connect(job, &QKeychain::Job::finished, context, [promise, readsData](QKeychain::Job* done) {
                JobOutcome outcome;
                outcome.error = done->error();
                outcome.errorString = done->errorString();
                if (readsData && outcome.error == QKeychain::NoError)
                    outcome.data = static_cast<QKeychain::ReadPasswordJob*>(done)->binaryData();
                promise->set_value(std::move(outcome));
            });
            job->setAutoDelete(true);
            job->setInsecureFallback(false);
            job->start();
        },
        Qt::QueuedConnection);
    return future.get();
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

SessionKeychain::ReadResult SessionKeychain::readItem() const {
    const QString service = service_;
    const QString key = key_;
    const auto outcome = runJob([service, key](QObject* parent) {
        auto* job = new QKeychain::ReadPasswordJob(service, parent);
        job->setKey(key);
        return std::pair<QKeychain::Job*, bool>{job, true};
    });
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
    return result;
}

std::expected<void, QString> SessionKeychain::writeItem(const QByteArray& data) const {
    const QString service = service_;
    const QString key = key_;
    const auto outcome = runJob([service, key, data](QObject* parent) {
        auto* job = new QKeychain::WritePasswordJob(service, parent);
        job->setKey(key);
        job->setBinaryData(data);
        return std::pair<QKeychain::Job*, bool>{job, false};
    });
    if (outcome.error != QKeychain::NoError) return std::unexpected(describe(outcome));
    return {};
}

std::expected<void, QString> SessionKeychain::removeItem() const {
    const QString service = service_;
    const QString key = key_;
    const auto outcome = runJob([service, key](QObject* parent) {
        auto* job = new QKeychain::DeletePasswordJob(service, parent);
        job->setKey(key);
        return std::pair<QKeychain::Job*, bool>{job, false};
    });
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        return std::unexpected(describe(outcome));
    return {};
}

std::optional<StoredSession> SessionKeychain::load() const {
    const auto item = readItem();
    switch (item.status) {
    case ReadResult::Status::notFound: return std::nullopt;
    case ReadResult::Status::failed:
        log_.error(u"Failed to load session: %1"_s.arg(item.error));
        return std::nullopt;
    case ReadResult::Status::found: break;
    }
    // The empty record is what a sign-out leaves when the item could not be deleted.
    if (item.data.isEmpty()) return std::nullopt;
    auto session = StoredSession::fromJson(item.data);
    if (!session) {
        log_.error(u"Failed to load session: %1"_s.arg(session.error().description));
        return std::nullopt;
    }
    return *session;
}

void SessionKeychain::save(const StoredSession& session) const {
    if (auto written = writeItem(session.toJson()); !written) {
        log_.error(u"Failed to save session: %1"_s.arg(written.error()));
        return;
    }
    log_.debug(u"Saved session for user=%1"_s.arg(session.userIdForLog()));
}

bool SessionKeychain::clear() const {
    if (auto removed = removeItem(); !removed) {
        log_.error(u"Failed to clear session: %1"_s.arg(removed.error()));
        return false;
    }
    log_.debug(u"Cleared session"_s);
    return true;
}

bool SessionKeychain::saveSignedOutRecord() const {
    if (auto written = writeItem(QByteArray()); !written) {
        log_.error(u"Failed to save session: %1"_s.arg(written.error()));
        return false;
    }
    log_.debug(u"Saved signed-out record"_s);
    return true;
}

}  // namespace corvane
