// The updater against the fixture's appcast.
#include <QImage>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "FixtureService.h"
#include "QtTestSupport.h"
#include "core/Scheduler.h"
#include "design/UpdaterService.h"
#include "routes/FixtureRoutes.h"

using namespace corvane;
using corvane::test::FixtureService;
using Outcome = UpdaterService::Outcome;

namespace {

// Drives UpdaterService against a fixture server that answers /appcast.xml, and judges it by the
// CheckResult it produces. Asked and scheduled checks report through the presenter, which Recorder
// turns into a list with the flag for a user's question beside each result; check() is awaited
// directly instead. A reply has to be scripted before the check that fetches it. Scheduled checks
// run on a manual clock, so the launch delay and the daily interval pass without real waiting.
// Version order and feed parsing are static functions and need no server.
struct Recorder {
    std::vector<std::pair<UpdaterService::CheckResult, bool>> shown;
    // The lambda captures this, so the Recorder must stay in place and alive for as long as the
    // updater may present a result.
    UpdaterService::Presenter presenter() {
        return [this](const UpdaterService::CheckResult& r, bool user) { shown.emplace_back(r, user); };
    }
};

// The default page is an https address, so a test that cares only about the version still gets a
// release that can be offered.
FixtureService::Reply appcast(const QString& version, const QString& page = QStringLiteral("https://quillory.app/download")) {
    FixtureService::Reply reply;
    reply.contentType = "application/rss+xml";
    reply.body = test::routes::appcastXml(version, page);
    return reply;
}

}  // namespace

TEST(UpdaterService, NewerVersionIsOfferedWithItsDownloadPage) {
    FixtureService fixture;
    // Nothing is scripted here: the fixture's own feed answers, and its 99.0.0 is far above the
    // running 0.1.0.
    UpdaterService updater(fixture.baseUrl() + QStringLiteral("/appcast.xml"), QStringLiteral("0.1.0"));
    Recorder recorder;
    updater.setPresenter(recorder.presenter());
    updater.checkForUpdates();
    // The result arrives later through the presenter, not as a return value. The assertion also
    // keeps front() from being called on an empty vector.
    ASSERT_TRUE(test::waitUntil([&] { return !recorder.shown.empty(); }));
    const auto& [result, user] = recorder.shown.front();
    EXPECT_TRUE(user);
    EXPECT_EQ(result.outcome, Outcome::UpdateAvailable);
    // Must stop the test here if there is no release, since the next lines dereference it.
    ASSERT_TRUE(result.release);
    EXPECT_EQ(result.release->version, QStringLiteral("99.0.0"));
    EXPECT_EQ(result.release->downloadPage, QUrl(QStringLiteral("https://quillory.app/download")));
    EXPECT_EQ(result.runningVersion, QStringLiteral("0.1.0"));
    EXPECT_EQ(fixture.count("/appcast.xml"), 1);
}

TEST(UpdaterService, SameVersionIsUpToDateAndSaidOnlyWhenAsked) {
    FixtureService fixture;
    fixture.script("GET", "/appcast.xml", appcast(QStringLiteral("0.1.0")));
    UpdaterService updater(fixture.baseUrl() + QStringLiteral("/appcast.xml"), QStringLiteral("0.1.0"));
    Recorder recorder;
    updater.setPresenter(recorder.presenter());
    updater.checkForUpdates();
    ASSERT_TRUE(test::waitUntil([&] { return !recorder.shown.empty(); }));
    EXPECT_EQ(recorder.shown.front().first.outcome, Outcome::UpToDate);
    // Nothing newer was found, yet the result is shown, because the user asked for it.
    EXPECT_TRUE(recorder.shown.front().second);

    // A background check that finds nothing newer stays quiet.
    ScopedManualScheduler time;
    // Built and started while the manual scheduler is in scope, so its checks come due only
    // through advance().
    UpdaterService background(fixture.baseUrl() + QStringLiteral("/appcast.xml"), QStringLiteral("0.1.0"));
    Recorder quiet;
    background.setPresenter(quiet.presenter());
    int finished = 0;
    // A quiet check leaves nothing in the recorder, so its end is counted by signal. Without that,
    // an empty list could just mean that the check had not run yet.
    QObject::connect(&background, &UpdaterService::checkFinished, [&] { ++finished; });
    background.start();
    // Makes the check due at once; the fetch itself is still a real request, hence the wait that
    // follows.
    time.scheduler.advance(UpdaterService::launchDelaySeconds);
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }));
    EXPECT_TRUE(quiet.shown.empty());
    // Then once a day.
    time.scheduler.advance(UpdaterService::intervalSeconds);
    ASSERT_TRUE(test::waitUntil([&] { return finished == 2; }));
    // One request for the asked check, one after the launch delay and one after the interval: 1 +
    // 1 + 1 = 3.
    EXPECT_EQ(fixture.count("/appcast.xml"), 3);
}

TEST(UpdaterService, FeedOffFetchesNothing) {
    FixtureService fixture;
    ScopedManualScheduler time;
    UpdaterService updater(QString(), QStringLiteral("0.1.0"));
    Recorder recorder;
    updater.setPresenter(recorder.presenter());
    EXPECT_FALSE(updater.isEnabled());
    updater.start();
    // Without a feed, start() leaves no timer behind, so no check can come due later either.
    EXPECT_EQ(time.scheduler.pendingCount(), 0);
    // A user who asks still gets an answer, Disabled, though nothing is fetched.
    updater.checkForUpdates();
    ASSERT_TRUE(test::waitUntil([&] { return !recorder.shown.empty(); }));
    EXPECT_EQ(recorder.shown.front().first.outcome, Outcome::Disabled);
    EXPECT_EQ(fixture.requests().size(), 0u);
}

TEST(UpdaterService, BadFeedsFailWithoutAnOffer) {
    FixtureService fixture;
    // Covers error statuses as well as bodies that are no feed; the JSON body comes with status
    // 200, so a good status alone must not count as success.
    const std::pair<const char*, FixtureService::Reply> cases[] = {
        {"server error", FixtureService::json(500, std::string("{}"))},
        {"not found", FixtureService::json(404, std::string("{}"))},
        {"not xml", FixtureService::json(200, std::string("{\"version\":\"9\"}"))},
        {"broken xml", [] {
             FixtureService::Reply r;
             // The title is still open when the item closes, so the reader meets a mismatched tag.
             r.body = "<rss><channel><item><title>x</item>";
             return r;
         }()},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        fixture.script("GET", "/appcast.xml", reply);
        UpdaterService updater(fixture.baseUrl() + QStringLiteral("/appcast.xml"), QStringLiteral("0.1.0"));
        const auto result = test::await(updater.check());
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_FALSE(result.release);
    }
}

TEST(UpdaterService, AppcastReadingAndVersionOrder) {
    // Parts compare as numbers: 10 is above 9, although as text "1.10" sorts before "1.9".
    EXPECT_GT(UpdaterService::compareVersions(QStringLiteral("1.10"), QStringLiteral("1.9")), 0);
    // A part that is left out counts as zero.
    EXPECT_EQ(UpdaterService::compareVersions(QStringLiteral("1.2"), QStringLiteral("1.2.0")), 0);
    EXPECT_LT(UpdaterService::compareVersions(QStringLiteral("0.1.0"), QStringLiteral("0.1.1")), 0);

    // The newest item wins, whatever the order; a link that is not a web page is
    // never offered (the enclosure's web address stands in), and an item with no
    // web address at all is skipped.
    const QByteArray feed = R"xml(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
      <item><title>A</title><link>https://q.app/a</link><enclosure url="https://q.app/a.tgz" sparkle:version="1.2.0"/></item>
      <item><title>C</title><link>file:///etc/passwd</link><enclosure url="javascript:alert(1)" sparkle:version="9.0"/></item>
      <item><title>B</title><link>quillory://run</link><enclosure url="https://q.app/b.tgz" sparkle:shortVersionString="1.10" sparkle:version="110"/></item>
    </channel></rss>)xml";
    QString error;
    const auto newest = UpdaterService::newestRelease(feed, &error);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_TRUE(newest);
    // C has the highest version, 9.0, but neither of its addresses is a web address. Of the other
    // two, B wins with 1.10 over 1.2.0, as 10 is above 2; its short version string is used, not
    // the 110 beside it.
    EXPECT_EQ(newest->version, QStringLiteral("1.10"));
    EXPECT_EQ(newest->downloadPage, QUrl(QStringLiteral("https://q.app/b.tgz")));
    EXPECT_EQ(newest->title, QStringLiteral("B"));
}

// Feed text is shown as it is written: markup in a version stays text, and no
// label of the question opens a link.
TEST(UpdaterService, FeedTextIsShownAsPlainTextAndOnlyHttpsPagesAreOffered) {
    FixtureService fixture;
    const QString hostile = QStringLiteral("99 <a href=\"file:///etc/passwd\">release notes</a><img src=\"x\">");
    // Escaped so that the markup travels through the XML as text and is read back character for
    // character; raw tags would become elements of the feed.
    FixtureService::Reply feed = appcast(hostile.toHtmlEscaped());
    fixture.script("GET", "/appcast.xml", feed);
    UpdaterService updater(fixture.baseUrl() + QStringLiteral("/appcast.xml"), QStringLiteral("0.1.0"));
    const auto result = test::await(updater.check());
    ASSERT_EQ(result.outcome, Outcome::UpdateAvailable);
    ASSERT_EQ(result.release->version, hostile);

    auto withRunning = result;
    withRunning.runningVersion = QStringLiteral("0.1.0");
    // The box is only built, not run, so its labels can be inspected without anyone answering it.
    const auto box = UpdaterService::updateAvailableBox(withRunning);
    // No label of the question reads markup or opens links; the version is
    // shown as it stands.
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        // QLabel's default format guesses rich text from tags such as these, so plain text has to
        // be set explicitly.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        EXPECT_FALSE(label->openExternalLinks()) << label->objectName().toStdString();
        EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    }
    EXPECT_TRUE(box->message().contains(hostile));
    box->adjustSize();
    // A picture is written only when the variable names a folder; no check depends on it.
    if (const QByteArray out = qgetenv("QUILLORY_PICTURES"); !out.isEmpty())
        box->grab().save(QString::fromUtf8(out) + QStringLiteral("/update-available.png"));

    // A plain-http download page is never offered.
    fixture.script("GET", "/appcast.xml", appcast(QStringLiteral("99.0.0"), QStringLiteral("http://quillory.app/download")));
    // 99.0.0 is newer, but with an http page it is passed over, and the outcome is UpToDate, not
    // Failed.
    EXPECT_EQ(test::await(updater.check()).outcome, Outcome::UpToDate);
}
