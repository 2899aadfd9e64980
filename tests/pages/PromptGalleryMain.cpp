// quillory-prompt-gallery: draws the prompt page in its main states, light and
// dark, into PNG files for a look by eye.
//   quillory-prompt-gallery [output-folder]
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

#include "GalleryApp.h"
#include "GalleryPicture.h"
#include "FixtureService.h"
#include "PromptTestSupport.h"
#include "QtTestSupport.h"
#include "account/AccessToken.h"
#include "account/AccountStore.h"
#include "account/ProfilesUserClient.h"
#include "capture/MainHotkeyAccess.h"
#include "core/UserDefaults.h"
#include "design/Appearance.h"
#include "design/AppearancePreference.h"
#include "design/BrandFont.h"
#include "design/CVWindowBackground.h"
#include "design/Theme.h"
#include "pages/CVPromptEngineeringView.h"

using namespace corvane;
using corvane::test::FixtureService;

namespace {

// The window only borrows the page. Adding it to the layout makes the window its parent, and a
// parent deletes its children, so the page is taken out and unparented before the window goes out
// of scope. The caller can then render the same page again and must delete it itself.
bool render(QWidget* page, const QString& path) {
    CVWindowBackground window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    window.resize(900, 1060);
    const bool ok = test::saveWindowPicture(window, path);
    layout->removeWidget(page);
    page->setParent(nullptr);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    test::GalleryApp gallery(argc, argv, QStringLiteral("prompt-gallery"));
    const QString out = gallery.folder();

    FixtureService fixture;
    // Set before the first account store fetches anything, so that the requests go to the fixture.
    qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
    setAccessTokenProvider([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok-1"); });
    // Refuses whatever binding it is given; the returned text is the error.
    MainHotkeyAccess::rebind = [](const HotkeyBinding&) -> std::optional<QString> {
        return QStringLiteral("Couldn't register that shortcut. It may be reserved by your desktop or already used by "
                              "another app. Choose another combo, or quit the app that owns it and try again.");
    };
    UserDefaults defaults(gallery.home() + QStringLiteral("/gallery.ini"));

    // Collected with &=, so a picture that fails does not stop the later ones; it only turns the
    // exit code into 1.
    bool ok = true;
    for (auto preference : {AppearancePreference::Light, AppearancePreference::Dark}) {
        AppearancePreference::apply(preference);
        QCoreApplication::processEvents();
        const QString scheme = AppearancePreference(preference).rawValue();

        // Before the profile is known.
        fixture.scriptOnce("GET", "/api/profiles_user", FixtureService::json(500, std::string("{}")));
        // Both rounds share the defaults and the fixture, so the user id carries the scheme to
        // keep their accounts apart.
        AccountStore unknown(test::fixtureAccountService(QStringLiteral("u-unknown-") + scheme), defaults, nullptr);
        // Built before the refresh, so the page lives through the failed fetch and is drawn
        // without a profile.
        auto* first = new CVPromptEngineeringView(unknown, defaults);
        test::await(unknown.refreshIfNeeded());
        ok &= render(first, out + QStringLiteral("/prompt-loading-%1.png").arg(scheme));
        delete first;

        // Loaded, smart context on, a refused style change and a refused shortcut.
        defaults.setBool(QString::fromLatin1(CVPromptEngineeringView::smartContextKey), true);
        AccountStore loaded(test::fixtureAccountService(QStringLiteral("u-loaded-") + scheme), defaults, nullptr);
        test::await(loaded.refreshIfNeeded());
        test::await(loaded.setModelTier(ModelTier::balanced));
        // Scripted only once the tier change has finished, which leaves the one 500 reply for the
        // style change below.
        fixture.scriptOnce("PATCH", "/api/profiles_user",
                           FixtureService::json(500, std::string(R"({"error":"Profile update failed"})")));
        test::await(loaded.setOutputStyle(OutputStyle::detailed));
        auto* page = new CVPromptEngineeringView(loaded, defaults);
        page->setPermissionProbe([] { return true; });
        page->startRecording();
        page->applyCapturedShortcut(40, 0x300);
        ok &= render(page, out + QStringLiteral("/prompt-loaded-%1.png").arg(scheme));
        // The same page again, now drawn while it waits for a shortcut.
        page->startRecording();
        ok &= render(page, out + QStringLiteral("/prompt-recording-%1.png").arg(scheme));
        // Deleted by hand, since render leaves it without a parent, and while the store it was
        // given still exists.
        delete page;
    }
    return ok ? 0 : 1;
}
