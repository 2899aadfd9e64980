#include "account/SessionKeychain.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>

#include <qt6keychain/keychain.h>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "account/KeychainHelperProtocol.h"
#include "account/SharedResult.h"
#include "core/ProgramFiles.h"

namespace corvane {

using namespace Qt::StringLiterals;

namespace {

QString helperPath() {
    const QString path = locateProgramFile(QUILLORY_KEYCHAIN_HELPER_INSTALLED, QUILLORY_KEYCHAIN_HELPER_BUILD);
    return QFileInfo(path).isExecutable() ? path : QString();
}

// A finished job's outcome.
struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

// Every keychain job runs in the helper process, one after another in the
// order they were started. The app's event loop keeps running while one
// waits (the keyring may show its unlock dialog for as long as the user
// leaves it open).
//
// The helper holds the only copy of each job's outcome that keeps its waiter
// waiting. A job whose keychain goes, or which is still queued or running
// when the app ends, drops it: the coroutines awaiting it are unwound there
// and then, each local destroyed once and each frame freed, instead of being
// left suspended for ever or resumed into a keychain that is gone.
class KeychainHelper : public QObject {
public:
    static constexpr int quitGraceMs = 500;

    static KeychainHelper& instance() {
        if (!existing_) existing_ = new KeychainHelper;
        return *existing_;
    }

    // Queues a job for `owner`; its outcome is set on `result`.
    void enqueue(const SessionKeychain* owner, keychain_helper::Request request, SharedResult<JobOutcome> result) {
        if (ending_) return;  // the app is ending: the waiter is unwound at once
        queue_.push_back({owner, std::move(request), std::move(result)});
        if (!running_) startNext();
    }

    // Drops the waits of `owner`'s jobs. A queued job is not run; one under
    // way finishes (a write still reaches the keyring) unheard.
    static void abandonJobsOf(const SessionKeychain* owner) {
        if (!existing_) return;
        std::vector<SharedResult<JobOutcome>> dropped;
        auto& queue = existing_->queue_;
        for (auto it = queue.begin(); it != queue.end();) {
            if (it->owner != owner) {
                ++it;
                continue;
            }
            dropped.push_back(std::move(it->result));
            it = queue.erase(it);
        }
        if (existing_->current_ && existing_->current_->owner == owner) dropped.push_back(std::exchange(existing_->current_, std::nullopt)->result);
        // The waiters unwind here, once the queue is consistent again.
        dropped.clear();
    }

private:
    struct Pending {
        const SessionKeychain* owner;
        keychain_helper::Request request;
        SharedResult<JobOutcome> result;
    };

    KeychainHelper() {
        moveToThread(QCoreApplication::instance()->thread());
        // A write under way when the app ends still reaches the keyring if
        // it takes the usual moment; one waiting on the keyring (its unlock
        // prompt open) is ended with the app rather than left running with
        // the tokens. No later job starts, and no waiter is resumed: the
        // event loop that would resume them is gone.
        qAddPostRoutine([] {
            KeychainHelper* helper = existing_;
            if (!helper) return;
            helper->ending_ = true;
            std::deque<Pending> queued = std::exchange(helper->queue_, {});
            std::optional<Pending> current = std::exchange(helper->current_, std::nullopt);
            QProcess* running = helper->running_;
            if (running && !running->waitForFinished(quitGraceMs)) {
                running->kill();
                running->waitForFinished(1000);
            }
            queued.clear();
            current.reset();
        });
    }

    void startNext() {
        if (queue_.empty() || ending_) return;
        current_ = std::move(queue_.front());
        queue_.pop_front();
        const QString program = helperPath();
        if (program.isEmpty()) {
            deliver(nullptr, {QKeychain::OtherError, u"the keychain helper (quillory-keychain) is not installed"_s, {}});
            return;
        }
        auto* process = new QProcess(this);
        running_ = process;
        process->setProgram(program);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;  // a crash also ends in finished()
            deliver(process, {QKeychain::OtherError, u"cannot run the keychain helper: %1"_s.arg(process->errorString()), {}});
        });
        connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
            const auto reply = keychain_helper::Reply::decode(process->readAllStandardOutput());
            if (!reply || status != QProcess::NormalExit) {
                deliver(process, {QKeychain::OtherError,
                                  status == QProcess::NormalExit ? u"the keychain helper gave no answer (exit code %1)"_s.arg(code)
                                                                 : u"the keychain helper stopped unexpectedly"_s,
                                  {}});
                return;
            }
            deliver(process, {QKeychain::Error(reply->error), reply->errorString, reply->data});
        });
        const QByteArray input = current_->request.encode();
        process->start(QIODevice::ReadWrite);
        process->write(input);
        process->closeWriteChannel();
    }

    // The outcome of the job `process` ran (none: it could not start).
    void deliver(QProcess* process, JobOutcome outcome) {
        if (running_ != process) return;  // already answered
        running_ = nullptr;
        if (process) process->deleteLater();
        // A job whose keychain went meanwhile is heard by nobody.
        if (auto finished = std::exchange(current_, std::nullopt)) finished->result.set(std::move(outcome));
        startNext();
    }

    static inline KeychainHelper* existing_ = nullptr;
    std::deque<Pending> queue_;
    std::optional<Pending> current_;
    QProcess* running_ = nullptr;
    bool ending_ = false;
};

// Runs one job for `owner`; the awaiting coroutine resumes on the
// application thread once it has finished, or is unwound when the job is
// dropped (its keychain went, or the app ended first).
QCoro::Task<JobOutcome> runJob(const SessionKeychain* owner, keychain_helper::Request request) {
    auto waiting = [&] {
        SharedResult<JobOutcome> result;
        KeychainHelper::instance().enqueue(owner, std::move(request), result);
        return result.wait();
    }();
    co_return co_await std::move(waiting);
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

SessionKeychain::~SessionKeychain() {
    KeychainHelper::abandonJobsOf(this);
}

QCoro::Task<SessionKeychain::ReadResult> SessionKeychain::readItem() const {
    keychain_helper::Request request{keychain_helper::Request::Operation::read, service_, key_, {}};
    // Built outside the co_await: g++ 12 destroys temporaries there twice.
    auto running = runJob(this, std::move(request));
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
    keychain_helper::Request request{keychain_helper::Request::Operation::write, service_, key_, std::move(data)};
    auto running = runJob(this, std::move(request));
    const auto outcome = co_await std::move(running);
    if (outcome.error != QKeychain::NoError) co_return std::unexpected(describe(outcome));
    co_return std::expected<void, QString>{};
}

QCoro::Task<std::expected<void, QString>> SessionKeychain::removeItem() const {
    keychain_helper::Request request{keychain_helper::Request::Operation::remove, service_, key_, {}};
    auto running = runJob(this, std::move(request));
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
