#pragma once

#include "design/CVAlert.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>


#include <functional>
#include <memory>
#include <optional>

#include "core/Scheduler.h"

namespace corvane {

// The app's small updater. It reads an appcast (an RSS feed whose items carry
// the version in their enclosure) from the feed URL baked into the build,
// compares the newest version with the running one and, when it is newer,
// tells the user and offers the download page in the browser. It never
// downloads or runs anything itself. An empty feed URL turns it off: nothing
// is ever fetched.
class UpdaterService : public QObject {
    Q_OBJECT
public:
    struct Release {
        QString version;      // shown to the user ("1.4.2")
        QUrl downloadPage;    // https only
        QString title;
        friend bool operator==(const Release&, const Release&) = default;
    };
    enum class Outcome { Disabled, UpToDate, UpdateAvailable, Failed };
    struct CheckResult {
        Outcome outcome = Outcome::Failed;
        std::optional<Release> release;  // with UpdateAvailable
        QString error;                   // with Failed, for the log
        QString runningVersion;
    };
    // Shows the outcome of a check; userInitiated: the user asked for it.
    using Presenter = std::function<void(const CheckResult& result, bool userInitiated)>;

    // The shared service, made on first use, with the build's feed and version.
    static UpdaterService& shared();

    UpdaterService(QString feedUrl, QString currentVersion, QObject* parent = nullptr);
    ~UpdaterService() override;

    QString feedUrl() const { return feedUrl_; }
    QString currentVersion() const { return currentVersion_; }
    bool isEnabled() const { return !feedUrl_.isEmpty(); }

    // Starts the background checks: one shortly after launch, then once a day.
    // They tell the user only about a newer version. Does nothing when off.
    void start();
    // "Check for Updates…": asks the feed at once and tells the user the
    // outcome, including that there is nothing newer.
    void checkForUpdates();
    // One check, without telling anyone.
    QCoro::Task<CheckResult> check();

    void setPresenter(Presenter presenter);
    static void presentWithDialogs(const CheckResult& result, bool userInitiated);
    // The question shown for an available update. Text from the feed is shown
    // as plain text and nothing in it is a link.
    static std::unique_ptr<CVAlert> updateAvailableBox(const CheckResult& result);

    // The newest release of an appcast; absent when it names none. `error`
    // says why the feed could not be read.
    static std::optional<Release> newestRelease(const QByteArray& appcast, QString* error = nullptr);
    // Compares dotted versions numerically ("1.10" > "1.9"); <0, 0, >0.
    static int compareVersions(const QString& a, const QString& b);

    static constexpr double launchDelaySeconds = 30;
    static constexpr double intervalSeconds = 24 * 60 * 60;

Q_SIGNALS:
    void checkFinished(const corvane::UpdaterService::CheckResult& result, bool userInitiated);

private:
    void runCheck(bool userInitiated);
    void scheduleNext(double seconds);

    QString feedUrl_;
    QString currentVersion_;
    Presenter presenter_;
    bool inFlight_ = false;
    bool pendingUserInitiated_ = false;
    Scheduler::TimerId timer_ = 0;
};

}  // namespace corvane
