// quillory-pages-gallery: draws the home, history, insights and history detail
// pages in their main states, light and dark, into PNG files.
//   quillory-pages-gallery [output-folder]
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

#include "GalleryApp.h"
#include "GalleryPicture.h"
#include "FixtureService.h"
#include "QtTestSupport.h"
#include "account/AccessToken.h"
#include "account/AuthClient.h"
#include "design/CVButton.h"
#include "account/SessionKeychain.h"
#include "core/UserDefaults.h"
#include "data/HistoryFeedCache.h"
#include "data/HistoryViewModel.h"
#include "data/InsightsStore.h"
#include "data/MemoriesClient.h"
#include "data/MemoriesStore.h"
#include "design/Appearance.h"
#include "design/AppearancePreference.h"
#include "design/BrandFont.h"
#include "design/CVModalBackdrop.h"
#include "design/CVWindowBackground.h"
#include "design/Theme.h"
#include "pages/CVHistoryDetailSheet.h"
#include "pages/CVHistoryView.h"
#include "capture/MainHotkeyAccess.h"
#include "pages/CVHomeView.h"
#include "pages/CVInsightsView.h"
#include "routes/FixtureRoutes.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using test::FixtureService;

namespace {

// The signed-in session, kept in memory.
class GalleryKeychain : public SessionKeychain {
public:
    // The access token and the session both expire one hour ahead, so the session is current while
    // the pictures are drawn. It is serialised once here, and readItem hands back these bytes.
    explicit GalleryKeychain(const QString& email) : SessionKeychain(QString::fromLatin1(serviceName), u"gallery"_s) {
        StoredSession s;
        s.userId = test::routes::fixtureUserId(email);
        s.accessToken = test::routes::mintAccessToken(s.userId, email, QDateTime::currentSecsSinceEpoch() + 3600);
        s.refreshToken = test::routes::mintRefreshToken(s.userId, email);
        s.expiresAt = double(QDateTime::currentSecsSinceEpoch() + 3600);
        s.email = email;
        data_ = s.toJson();
    }

protected:
    QCoro::Task<ReadResult> readItem() const override {
        ReadResult result;
        result.status = ReadResult::Status::found;
        result.data = data_;
        co_return result;
    }
    // Const by the base class's signature, which is why data_ is mutable; the new bytes are what
    // the next read returns.
    QCoro::Task<std::expected<void, QString>> writeItem(QByteArray data) const override {
        data_ = data;
        co_return std::expected<void, QString>{};
    }
    // Reports success but leaves data_ alone, so a later read still finds the session.
    QCoro::Task<std::expected<void, QString>> removeItem() const override { co_return std::expected<void, QString>{}; }

private:
    mutable QByteArray data_;
};

// An item without an intent keeps it as nullopt, as the refine entry below does; created is a UTC
// time in ISO form, as stamp makes it.
HistoryClient::Item item(const QString& id, const QString& created, HistoryClient::Item::Kind kind,
                         const QString& input, const QString& output, std::optional<QString> intent = std::nullopt) {
    HistoryClient::Item i;
    i.id = id;
    i.kind = kind;
    i.intent = std::move(intent);
    i.model = u"standard"_s;
    i.created_at = created;
    i.input_text = input;
    i.output_text = output;
    return i;
}

// `shown` runs once the window is on screen and active (to move the focus).
bool render(QWidget* content, const QSize& size, const QString& path, const std::function<void()>& shown = {}) {
    // Adding content to the layout makes this window its parent, so it is deleted with the window
    // when render returns. Callers therefore pass a new widget for each picture and must not touch
    // it afterwards.
    CVWindowBackground window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window.resize(size);
    // A widget can show keyboard focus only in an active window, so the window is shown, activated
    // and given a turn of the event loop before the callback.
    if (shown) {
        window.show();
        window.activateWindow();
        QCoreApplication::processEvents();
        shown();
    }
    const bool ok = test::saveWindowPicture(window, path);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    test::GalleryApp gallery(argc, argv, u"pages-gallery"_s);
    const QString out = gallery.folder();

    FixtureService fixture;
    // Set before any client or store below makes a request, so that they reach the fixture and not
    // a real service.
    qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
    setAccessTokenProvider([]() -> QCoro::Task<std::optional<QString>> { co_return u"tok"_s; });
    QTemporaryDir dir;
    // Preferences live in the temporary folder, which is declared first and so outlives them; the
    // folder is removed at exit.
    UserDefaults defaults(dir.path() + u"/prefs.ini"_s);
    const QString user = u"user-a"_s;

    GalleryKeychain keychain(u"ada.lovelace@example.com"_s);
    AuthClient auth(keychain, {fixture.baseUrl(), u"gallery"_s});

    const QDate today = QDate::currentDate();
    // Turns a local day and hour, at twelve minutes past, into UTC text: hour 9 in a zone two
    // hours ahead of UTC gives 07:12 with a Z.
    auto stamp = [](QDate day, int hour) {
        return QDateTime(day, QTime(hour, 12), QTimeZone::systemTimeZone()).toUTC().toString(Qt::ISODate);
    };
    // Dates are counted from today, so there are two entries of today, one of yesterday and one
    // nine days old, whenever the gallery runs.
    const QList<HistoryClient::Item> items{
        item(u"a"_s, stamp(today, 9), HistoryClient::Item::Kind::improve, u"make this email to the landlord nicer"_s,
             u"Rewrite this e-mail to my landlord so it stays polite and firm: ask for the heating to be fixed by Friday."_s,
             u"writing.email"_s),
        item(u"b"_s, stamp(today, 8), HistoryClient::Item::Kind::refine, u"shorter pls"_s,
             u"Summarise the release notes below in five bullet points for customers."_s),
        item(u"c"_s, stamp(today.addDays(-1), 17), HistoryClient::Item::Kind::improve,
             u"fix the bug in my sort function its slow"_s,
             u"Review this sort function: find why it is slow on large lists and propose a faster version with a test."_s,
             u"code.debug"_s),
        item(u"d"_s, stamp(today.addDays(-9), 11), HistoryClient::Item::Kind::improve, u"plan a trip to lisbon"_s,
             u"Plan a four-day trip to Lisbon for two in May: neighbourhoods, food and one day trip."_s),
    };
    // Saved before the model is built, because the model starts from this snapshot.
    HistoryFeedCache::save(user, {true, items}, defaults);
    HistoryViewModel::Services services{[user] { return std::optional<QString>(user); },
                                        [](CancelToken) -> QCoro::Task<std::expected<bool, QString>> { co_return true; }};
    HistoryViewModel history(services, defaults);
    // A second user whose snapshot has history off and no items. The shared historyEnabled
    // callback would answer true if asked, so the off state comes from the snapshot alone.
    HistoryFeedCache::save(u"user-b"_s, {false, {}}, defaults);
    HistoryViewModel historyOff({[] { return std::optional<QString>(u"user-b"_s); }, services.historyEnabled}, defaults);

    MemoriesStore memories(defaults, [user] { return user; });
    MemoriesStore noMemories(defaults, [] { return u"user-c"_s; });
    QList<MemoriesClient::CustomMemory> list{{u"m1"_s, u"Tone"_s, u"Friendly, direct."_s, true, {}},
                                             {u"m2"_s, u"Length"_s, u"Keep it short."_s, true, {}}};
    // Scripted for one request only, so memories must load before noMemories; the other way round
    // the second user would get the two entries.
    fixture.scriptOnce("GET", "/api/memories",
                       FixtureService::json(200, QJsonObject{{u"presets"_s, QJsonArray()},
                                                             {u"custom"_s, MemoriesClient::encodeCustomList(list)},
                                                             {u"composed_preview"_s, QString()}}));
    test::await(memories.load());
    test::await(noMemories.load());

    // Loaded from the fixture's own answer, while noInsights is never loaded and so gives the
    // empty page.
    InsightsStore insights;
    test::await(insights.load());
    InsightsStore noInsights;

    // &= evaluates render every time, so one failed picture does not stop the rest, yet still
    // makes the exit code 1.
    bool ok = true;
    const QSize pageSize(940, 760);
    for (auto preference : {AppearancePreference::Light, AppearancePreference::Dark}) {
        AppearancePreference::apply(preference);
        QCoreApplication::processEvents();
        const QString scheme = AppearancePreference(preference).rawValue();
        // The scheme is part of the name, so the dark run does not overwrite the light one.
        auto path = [&](const QString& name) { return out + u"/%1-%2.png"_s.arg(name, scheme); };
        const auto none = [] {};
        ok &= render(new CVHomeView(history, auth, none, none, none, none, HotkeyBinding::defaultBinding(), memories),
                     pageSize, path(u"home"_s));
        ok &= render(new CVHomeView(historyOff, auth, none, none, none, none, {40, 0x1100}, noMemories), pageSize,
                     path(u"home-setup"_s));
        // The main shortcut held by another program.
        MainHotkeyAccess::isActive = [] { return false; };
        ok &= render(new CVHomeView(history, auth, none, none, none, none, HotkeyBinding::defaultBinding(), memories),
                     pageSize, path(u"home-shortcut-inactive"_s));
        // The hook is global; left set, it would also affect the pictures that follow and the next
        // scheme.
        MainHotkeyAccess::isActive = nullptr;
        // The keyboard's focus ring on the first setup-health row.
        auto* focusedHome = new CVHomeView(historyOff, auth, none, none, none, none, {40, 0x1100}, noMemories);
        // The callback may use focusedHome because render still has its window open; the tab
        // reason marks the focus as coming from the keyboard.
        ok &= render(focusedHome, pageSize, path(u"home-setup-focus-ring"_s),
                     [focusedHome] { focusedHome->healthRows().constFirst().button->setFocus(Qt::TabFocusReason); });
        ok &= render(new CVHistoryView(history, [](const HistoryClient::Item&) {}), QSize(940, 900), path(u"history"_s));
        ok &= render(new CVHistoryView(historyOff, [](const HistoryClient::Item&) {}), pageSize, path(u"history-off"_s));
        ok &= render(new CVInsightsView(insights, u"This month"_s, {u"This week"_s, u"This month"_s, u"All time"_s}),
                     pageSize, path(u"insights"_s));
        ok &= render(new CVInsightsView(noInsights, u"This month"_s, {u"This week"_s, u"This month"_s, u"All time"_s}),
                     pageSize, path(u"insights-empty"_s));
        // The backdrop and sheet need a widget beneath them, so an empty holder takes the page's
        // place and is what gets drawn.
        auto* holder = new QWidget;
        auto* sheet = new CVHistoryDetailSheet(items[0], none);
        new CVModalBackdrop(none, sheet, holder);
        ok &= render(holder, QSize(900, 640), path(u"history-detail"_s));
    }
    // Puts the global token provider back to none before the locals go.
    setAccessTokenProvider({});
    return ok ? 0 : 1;
}
