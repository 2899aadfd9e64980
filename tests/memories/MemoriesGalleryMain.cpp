// quillory-memories-gallery: draws the memories page (list, empty, loading)
// and its add and edit sheets, light and dark, into PNG files.
//   quillory-memories-gallery [output-folder]
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

#include "GalleryApp.h"
#include "GalleryPicture.h"
#include "FixtureService.h"
#include "QtTestSupport.h"
#include "account/AccessToken.h"
#include "core/UserDefaults.h"
#include "data/MemoriesStore.h"
#include "design/Appearance.h"
#include "design/AppearancePreference.h"
#include "design/BrandFont.h"
#include "design/CVWindowBackground.h"
#include "design/Theme.h"
#include "memories/CVMemoriesModalLayer.h"
#include "memories/CVMemoriesView.h"
#include "memories/MemoriesSheetState.h"
#include "memories/MemoryEditorSheet.h"

using namespace corvane;
using corvane::test::FixtureService;
using CustomMemory = MemoriesClient::CustomMemory;

namespace {

// Builds the body served for GET /api/memories. The list goes through MemoriesClient's own
// encoder, so the scripted answer has the form the client writes.
QJsonObject answer(const QList<CustomMemory>& list) {
    return QJsonObject{{QStringLiteral("presets"), QJsonArray()},
                       {QStringLiteral("custom"), MemoriesClient::encodeCustomList(list)},
                       {QStringLiteral("composed_preview"), QString()}};
}

// The window keeps the size it is given here, so a caller that needs another size afterwards has
// to set it again.
bool render(QWidget& window, const QString& path, QSize size = QSize(980, 820)) {
    window.resize(size);
    const bool ok = test::saveWindowPicture(window, path);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    test::GalleryApp gallery(argc, argv, QStringLiteral("memories-gallery"));
    const QString out = gallery.folder();

    // Declared ahead of both colour passes because its base URL goes into the environment before a
    // store is built, and it has to outlive every store that sends to it.
    FixtureService fixture;
    qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
    setAccessTokenProvider([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok-1"); });
    // The three differ in what a row can show: switched on or off, a short or a wrapping text, and
    // three kinds of stamp. m1 has whole seconds and gets a date, while m2 (fraction of a second)
    // and m3 (no stamp) read "Personal".
    const QList<CustomMemory> memories = {
        {QStringLiteral("m1"), QStringLiteral("Never use em-dashes"), QStringLiteral("Never use em-dashes."), true,
         QStringLiteral("2026-03-04T10:00:00Z")},
        {QStringLiteral("m2"), QStringLiteral("Audience"),
         QStringLiteral("Write for senior backend engineers. Assume they know distributed systems, skip the basics and "
                        "get to the trade-offs quickly."),
         false, QStringLiteral("2026-02-11T08:30:00.250Z")},
        {QStringLiteral("m3"), QStringLiteral("My company"), QStringLiteral("My company is Northwind Labs."), true,
         std::nullopt},
    };

    bool ok = true;
    for (auto preference : {AppearancePreference::Light, AppearancePreference::Dark}) {
        // The look is set before any widget of this pass exists, and pending events run so that
        // queued reactions to the change are done by then.
        AppearancePreference::apply(preference);
        QCoreApplication::processEvents();
        const QString scheme = AppearancePreference(preference).rawValue();
        const QString user = QStringLiteral("gallery-") + scheme;
        // Each look has its own settings file and user id, so what the light pass keeps is not
        // there when the dark pass starts.
        UserDefaults defaults(gallery.home() + QStringLiteral("/%1.ini").arg(scheme));

        {  // The list, with the sync notice, and the edit sheet above it.
            // The answer is scripted before load() asks for it. The second block scripts the same
            // route again with a 500, so each pass sets the 200 anew.
            fixture.script("GET", "/api/memories", FixtureService::json(200, answer(memories)));
            MemoriesStore store(defaults, [user] { return user; });
            MemoriesSheetState sheets;
            CVWindowBackground window;
            // The layout hands the page to the window, which deletes it. Store and sheets are
            // declared before the window and therefore outlive the page built on them.
            auto* page = new CVMemoriesView(store, sheets);
            (new QVBoxLayout(&window))->addWidget(page);
            window.layout()->setContentsMargins(0, 0, 0, 0);
            // An empty store that is still loading shows the loading row, so the answer is awaited
            // before the first picture.
            test::await(store.load());
            // With &= the right side runs even after a failure, so one unwritten picture does not
            // stop the others and still makes the exit code 1.
            ok &= render(window, out + QStringLiteral("/memories-list-%1.png").arg(scheme));
            ok &= render(window, out + QStringLiteral("/memories-list-narrow-%1.png").arg(scheme), QSize(620, 820));
            // Undoes the 620 width of the narrow picture before the modal layer is created over
            // the window.
            window.resize(980, 820);
            auto* layer = new CVMemoriesModalLayer(store, sheets, &window);
            sheets.setEditing(memories[1]);
            ok &= render(window, out + QStringLiteral("/memories-edit-%1.png").arg(scheme));
            sheets.setEditing(std::nullopt);
            sheets.setShowAdd(true);
            // sheet() is asked for after setShowAdd(true), so the chips toggled are those of the
            // add sheet and not of the edit sheet pictured before.
            layer->sheet()->toggleSuggestion(QStringLiteral("no_emdash"));
            layer->sheet()->toggleSuggestion(QStringLiteral("my_company"));
            ok &= render(window, out + QStringLiteral("/memories-add-%1.png").arg(scheme));
            sheets.setShowAdd(false);
        }
        {  // Empty, after a failed load (local-only notice).
            fixture.script("GET", "/api/memories", FixtureService::json(500, std::string("{}")));
            // A separate file and user id leave the failed load without a locally kept list, which
            // is what makes the page empty.
            UserDefaults empty(gallery.home() + QStringLiteral("/empty-%1.ini").arg(scheme));
            MemoriesStore store(empty, [user] { return user + QStringLiteral("-empty"); });
            MemoriesSheetState sheets;
            CVWindowBackground window;
            auto* page = new CVMemoriesView(store, sheets);
            (new QVBoxLayout(&window))->addWidget(page);
            window.layout()->setContentsMargins(0, 0, 0, 0);
            test::await(store.load());
            ok &= render(window, out + QStringLiteral("/memories-empty-%1.png").arg(scheme));
        }
    }
    return ok ? 0 : 1;
}
