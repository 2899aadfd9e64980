#include "account/SessionKeychain.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>

#include <qt6keychain/keychain.h>

#include <deque>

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
class KeychainHelper : public QObject {
public:
    static constexpr int quitGraceMs = 500;

    static KeychainHelper& instance() {
        static auto* helper = new KeychainHelper;
        return *helper;
    }

    void enqueue(keychain_helper::Request request, SharedResult<JobOutcome> result) {
        queue_.push_back({std::move(request), std::move(result)});
        if (!running_) startNext();
    }

private:
    KeychainHelper() {
        moveToThread(QCoreApplication::instance()->thread());
        // A write under way when the app ends still reaches the keyring if
        // it takes the usual moment; one waiting on the keyring (its unlock
        // prompt open) is ended with the app rather than left running with
        // the tokens.
        qAddPostRoutine([] {
            QProcess* running = instance().running_;
            if (!running || running->waitForFinished(quitGraceMs)) return;
            running->kill();
            running->waitForFinished(1000);
        });
    }

    void startNext() {
        if (queue_.empty()) return;
        auto [request, result] = std::move(queue_.front());
        queue_.pop_front();
        const QString program = helperPath();
        if (program.isEmpty()) {
            result.set({QKeychain::OtherError, u"the keychain helper (quillory-keychain) is not installed"_s, {}});
            startNext();
            return;
        }
        auto* process = new QProcess(this);
        running_ = process;
        process->setProgram(program);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        auto finish = [this, process, result](JobOutcome outcome) mutable {
            if (running_ != process) return;  // already answered
            running_ = nullptr;
            result.set(std::move(outcome));
            process->deleteLater();
            startNext();
        };
        connect(process, &QProcess::errorOccurred, this, [process, finish](QProcess::ProcessError error) mutable {
            if (error != QProcess::FailedToStart) return;  // a crash also ends in finished()
            finish({QKeychain::OtherError, u"cannot run the keychain helper: %1"_s.arg(process->errorString()), {}});
        });
        connect(process, &QProcess::finished, this, [process, finish](int code, QProcess::ExitStatus status) mutable {
            const auto reply = keychain_helper::Reply::decode(process->readAllStandardOutput());
            if (!reply || status != QProcess::NormalExit) {
                finish({QKeychain::OtherError,
                        status == QProcess::NormalExit ? u"the keychain helper gave no answer (exit code %1)"_s.arg(code)
                                                       : u"the keychain helper stopped unexpectedly"_s,
                        {}});
                return;
            }
            finish({QKeychain::Error(reply->error), reply->errorString, reply->data});
        });
        process->start(QIODevice::ReadWrite);
        process->write(request.encode());
        process->closeWriteChannel();
    }

    struct Pending {
        keychain_helper::Request request;
        SharedResult<JobOutcome> result;
    };
    std::deque<Pending> queue_;
    QProcess* running_ = nullptr;
};

// Runs one job; the awaiting coroutine resumes on the application thread
// once it has finished.
// Only the queue holds the outcome, so a job the app ends before it ran
// unwinds its waiter.
QCoro::Task<JobOutcome> runJob(keychain_helper::Request request) {
    auto waiting = [&] {
        SharedResult<JobOutcome> result;
        auto* helper = &KeychainHelper::instance();
        QMetaObject::invokeMethod(
            helper, [helper, request = std::move(request), result]() mutable { helper->enqueue(std::move(request), result); },
            Qt::QueuedConnection);
        return result.wait();
    }();
    co_return co_await waiting;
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
    keychain_helper::Request request{keychain_helper::Request::Operation::read, service_, key_, {}};
    // Built outside the co_await: g++ 12 destroys temporaries there twice.
    auto running = runJob(std::move(request));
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
    auto running = runJob(std::move(request));
    const auto outcome = co_await std::move(running);
    if (outcome.error != QKeychain::NoError) co_return std::unexpected(describe(outcome));
    co_return std::expected<void, QString>{};
}

QCoro::Task<std::expected<void, QString>> SessionKeychain::removeItem() const {
    keychain_helper::Request request{keychain_helper::Request::Operation::remove, service_, key_, {}};
    auto running = runJob(std::move(request));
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
