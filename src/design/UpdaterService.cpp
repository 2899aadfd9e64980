/*
 * Checks an RSS appcast for a release newer than the running version and reports the result. A
 * timer or a user request enters runCheck(), which lets one check run at a time; check() fetches
 * the feed, newestRelease() picks the best item and compareVersions() decides whether it is newer.
 * The result then goes out through checkFinished and, when worth telling, to the presenter, which
 * by default shows dialogs. Timed checks stay quiet unless there is an update, while a user's
 * request gets an answer for every outcome.
 */
#include "design/UpdaterService.h"

#include <QDesktopServices>
#include <QPointer>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "core/BuildConfig.h"
#include "core/HttpSession.h"
#include "core/Log.h"
#include "core/Task.h"
#include "design/CVAlert.h"
#include "design/CVButton.h"

namespace corvane {
namespace {

const Log& log() {
    static const Log l("updater");
    return l;
}

const QString kSparkleNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// Accepts the namespace address or the bare prefix, so a feed that binds the prefix to a different
// address is still understood.
bool isSparkle(const QXmlStreamReader& xml) {
    return xml.namespaceUri() == kSparkleNamespace || xml.prefix() == QLatin1String("sparkle");
}

bool isSparkleAttribute(const QXmlStreamAttribute& a, const char* name) {
    return a.name() == QLatin1String(name) &&
           (a.namespaceUri() == kSparkleNamespace || a.prefix() == QLatin1String("sparkle"));
}

// Returns an empty URL for anything but a valid https address with a host, so callers need test
// just isEmpty().
QUrl webUrl(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A download page is only ever a secure web page.
    if (!url.isValid() || url.host().isEmpty() || scheme != QLatin1String("https")) return {};
    return url;
}

// Raw texts of one item, gathered first and judged when the item closes, since its children may
// come in any order.
struct ItemFields {
    QString title, link, enclosureUrl, version, shortVersion;
};

}  // namespace

UpdaterService& UpdaterService::shared() {
    // Created on first use and never deleted, so the destructor does not run for this shared
    // instance.
    static auto* service = new UpdaterService(BuildConfig::updateFeedUrl(), BuildConfig::version());
    return *service;
}

UpdaterService::UpdaterService(QString feedUrl, QString currentVersion, QObject* parent)
    : QObject(parent),
      feedUrl_(std::move(feedUrl)),
      currentVersion_(std::move(currentVersion)),
      presenter_(&UpdaterService::presentWithDialogs) {}

UpdaterService::~UpdaterService() {
    if (timer_) Scheduler::current().cancel(timer_);
}

void UpdaterService::setPresenter(Presenter presenter) { presenter_ = std::move(presenter); }

void UpdaterService::start() {
    // A pending timer makes a second call do nothing, so repeated calls cannot start two chains of
    // checks.
    if (!isEnabled() || timer_) return;
    scheduleNext(launchDelaySeconds);
}

void UpdaterService::scheduleNext(double seconds) {
    timer_ = Scheduler::current().schedule(seconds, this, [this] {
        // The timer has fired, so its id is spent and must not be cancelled later by the
        // destructor. Each run books the next one whatever the outcome of the check, which keeps
        // the chain going after a failure.
        timer_ = 0;
        runCheck(false);
        scheduleNext(intervalSeconds);
    });
}

void UpdaterService::checkForUpdates() { runCheck(true); }

void UpdaterService::runCheck(bool userInitiated) {
    if (inFlight_) {
        // The running check answers; a user's request makes it speak up.
        pendingUserInitiated_ = pendingUserInitiated_ || userInitiated;
        // If a timed check is running and the user asks, the flag goes from false to true and that
        // check's answer is shown. A timed request arriving later cannot lower it again.
        return;
    }
    inFlight_ = true;
    pendingUserInitiated_ = userInitiated;
    QPointer<UpdaterService> self(this);
    startTask([self]() -> QCoro::Task<> {
        if (!self) co_return;
        CheckResult result = co_await self->check();
        if (!self) co_return;
        result.runningVersion = self->currentVersion_;
        // Read after the check rather than before, so that a user request made in the meantime
        // counts.
        const bool user = self->pendingUserInitiated_;
        // The state is reset before the signal and the presenter run, so a check requested from a
        // slot or while a dialog is open starts afresh instead of being folded into this finished
        // one.
        self->inFlight_ = false;
        self->pendingUserInitiated_ = false;
        Q_EMIT self->checkFinished(result, user);
        const bool worthTelling = user || result.outcome == Outcome::UpdateAvailable;
        if (worthTelling && self->presenter_) self->presenter_(result, user);
    });
}

// Failures are sorted out in order: transport, HTTP status, then the content of the feed. Each is
// logged and returned as Failed with its text. runningVersion is left empty here and filled in by
// runCheck().
QCoro::Task<UpdaterService::CheckResult> UpdaterService::check() {
    if (!isEnabled()) co_return CheckResult{Outcome::Disabled, std::nullopt, {}, {}};
    HttpRequest request;
    request.url = QUrl(feedUrl_);
    request.timeoutSeconds = 30;
    request.setHeader("Accept", "application/rss+xml, application/xml, text/xml");
    // The feed carries no credentials and may move to another host (a mirror).
    request.followRedirectsToOtherOrigins = true;
    const HttpResult reply = co_await HttpSession::shared().send(std::move(request));
    if (!reply) {
        log().error(QStringLiteral("Update check failed: %1").arg(reply.error().description()));
        co_return CheckResult{Outcome::Failed, std::nullopt, reply.error().description(), {}};
    }
    if (!reply->isSuccess()) {
        log().error(QStringLiteral("Update check failed: HTTP %1").arg(reply->status));
        co_return CheckResult{Outcome::Failed, std::nullopt, QStringLiteral("HTTP %1").arg(reply->status), {}};
    }
    QString error;
    const std::optional<Release> newest = newestRelease(reply->body, &error);
    if (!error.isEmpty()) {
        log().error(QStringLiteral("Update check failed: %1").arg(error));
        co_return CheckResult{Outcome::Failed, std::nullopt, error, {}};
    }
    // An equal or older release counts as up to date, and so does a readable feed that offers no
    // usable item.
    if (newest && compareVersions(newest->version, currentVersion_) > 0) {
        log().info(QStringLiteral("Update available: %1 (running %2)").arg(newest->version, currentVersion_));
        co_return CheckResult{Outcome::UpdateAvailable, newest, {}, {}};
    }
    log().info(QStringLiteral("Up to date (running %1)").arg(currentVersion_));
    co_return CheckResult{Outcome::UpToDate, std::nullopt, {}, {}};
}

// Reads the feed in one pass and returns the item with the highest version. An empty return has
// two meanings, told apart by error: a text means the feed could not be used, an empty string that
// it had no usable item. error may be null.
std::optional<UpdaterService::Release> UpdaterService::newestRelease(const QByteArray& appcast, QString* error) {
    QXmlStreamReader xml(appcast);
    std::optional<Release> best;
    std::optional<ItemFields> item;
    bool sawRss = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("rss")) sawRss = true;
            if (name == QLatin1String("item")) {
                // While item is unset, title and link elements are skipped, which keeps those of
                // the channel itself out of the result.
                item.emplace();
            } else if (item && name == QLatin1String("title") && !isSparkle(xml)) {
                // readElementText() also consumes the end tag. By default it raises an error on a
                // nested element, so markup inside one of these texts makes the whole feed count
                // as malformed.
                item->title = xml.readElementText().trimmed();
            } else if (item && name == QLatin1String("link") && !isSparkle(xml)) {
                item->link = xml.readElementText().trimmed();
            } else if (item && name == QLatin1String("version") && isSparkle(xml)) {
                item->version = xml.readElementText().trimmed();
            } else if (item && name == QLatin1String("shortVersionString") && isSparkle(xml)) {
                item->shortVersion = xml.readElementText().trimmed();
            } else if (item && name == QLatin1String("enclosure")) {
                for (const auto& a : xml.attributes()) {
                    if (a.name() == QLatin1String("url") && a.prefix().isEmpty()) item->enclosureUrl = a.value().toString();
                    // The child element wins over the attribute in either order: the attribute
                    // fills only an empty field, and an element that comes later overwrites it.
                    if (isSparkleAttribute(a, "version") && item->version.isEmpty()) item->version = a.value().toString();
                    if (isSparkleAttribute(a, "shortVersionString") && item->shortVersion.isEmpty())
                        item->shortVersion = a.value().toString();
                }
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("item") && item) {
            const QString version = !item->shortVersion.isEmpty() ? item->shortVersion : item->version;
            // Only web pages are opened; a link of any other kind is ignored.
            QUrl page = webUrl(item->link);
            // An item whose link is plain http can still qualify through an https enclosure.
            if (page.isEmpty()) page = webUrl(item->enclosureUrl);
            // An item without a version or a page is passed over, so an older one that has both
            // can win. The strict comparison keeps the first of two items with equal versions.
            if (!version.isEmpty() && !page.isEmpty() && (!best || compareVersions(version, best->version) > 0))
                best = Release{version, page, item->title};
            item.reset();
        }
    }
    if (error) {
        error->clear();
        if (xml.hasError())
            *error = QStringLiteral("the appcast is not well-formed XML (%1)").arg(xml.errorString());
        else if (!sawRss)
            *error = QStringLiteral("the answer is not an appcast");
    }
    // Releases read before an XML error are discarded too, so a truncated feed never yields a
    // partial answer.
    if (xml.hasError() || !sawRss) return std::nullopt;
    return best;
}

// Compares the runs of digits as numbers from left to right and returns -1, 0 or 1. "1.10" beats
// "1.9" because 10 > 9, and "1.2" equals "1.2.0" because missing parts count as 0. Any other
// characters merely separate, so "1.2b3" reads as 1, 2, 3.
int UpdaterService::compareVersions(const QString& a, const QString& b) {
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    const QStringList left = a.split(separators, Qt::SkipEmptyParts);
    const QStringList right = b.split(separators, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // A run of digits too large for 64 bits fails to convert and counts as 0.
        const qulonglong x = i < left.size() ? left[i].toULongLong() : 0;
        const qulonglong y = i < right.size() ? right[i].toULongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Builds the alert without showing it; the caller owns it and runs it.
std::unique_ptr<CVAlert> UpdaterService::updateAvailableBox(const CheckResult& result) {
    const QString app = QStringLiteral("Quillory");
    // The alert draws its texts as they stand (never as markup), so a version
    // string from the feed cannot become a link.
    auto alert = std::make_unique<CVAlert>(
        QStringLiteral("A new version of %1 is available!").arg(app),
        QStringLiteral("%1 %2 is now available \u2014 you have %3. Would you like to open the download page?")
            .arg(app, result.release ? result.release->version : QString(), result.runningVersion));
    alert->setWindowTitle(QStringLiteral("Software Update"));
    CVButton* download = alert->addButton(QStringLiteral("&Open Download Page"), CVAlert::Role::normal);
    alert->addButton(QStringLiteral("&Later"), CVAlert::Role::cancel);
    // presentWithDialogs() recognises consent by comparing the clicked button with the default
    // one, so making another button the default would change which one opens the page.
    alert->setDefaultButton(download);
    return alert;
}

// Blocks in exec() until the dialog is closed. UpdateAvailable requires result.release to be set,
// as check() does for that outcome. The failure notice stays general, and the exact cause goes to
// the log.
void UpdaterService::presentWithDialogs(const CheckResult& result, bool userInitiated) {
    const QString app = QStringLiteral("Quillory");
    auto notice = [](const QString& title, const QString& message) {
        CVAlert alert(title, message);
        alert.setWindowTitle(QStringLiteral("Software Update"));
        alert.addButton(QStringLiteral("&OK"), CVAlert::Role::normal);
        alert.exec();
    };
    switch (result.outcome) {
    case Outcome::UpdateAvailable: {
        const auto alert = updateAvailableBox(result);
        alert->exec();
        // Closing the alert without a click leaves no clicked button, which counts as declining.
        if (alert->clickedButton() && alert->clickedButton() == alert->defaultButton())
            QDesktopServices::openUrl(result.release->downloadPage);
        break;
    }
    case Outcome::UpToDate:
        if (userInitiated)
            notice(QStringLiteral("You\u2019re up to date!"),
                   QStringLiteral("%1 %2 is currently the newest version available.").arg(app, result.runningVersion));
        break;
    case Outcome::Disabled:
        if (userInitiated)
            notice(QStringLiteral("Software Update"), QStringLiteral("This build of %1 does not check for updates.").arg(app));
        break;
    case Outcome::Failed:
        if (userInitiated)
            notice(QStringLiteral("Update Error!"),
                   QStringLiteral("An error occurred in retrieving update information. Please try again later."));
        break;
    }
}

}  // namespace corvane
