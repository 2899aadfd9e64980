// quillory-onboarding-gallery: draws the first-run window at every step, the
// practice run, the sign-in form's stages and the sign-in screen, light and
// dark, into PNG files for a look by eye.
//   quillory-onboarding-gallery [output-folder]
#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include <cstdio>
#include <functional>

#include "GalleryApp.h"
#include "FixtureService.h"
#include "MemoryKeychain.h"
#include "QtTestSupport.h"
#include "account/AuthClient.h"
#include "core/Scheduler.h"
#include "design/Appearance.h"
#include "design/BrandFont.h"
#include "design/Theme.h"
#include "onboarding/MagicLinkForm.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/SignInView.h"
#include "routes/FixtureRoutes.h"

using namespace corvane;

namespace {

// Set once in main() before the first picture is taken; save() builds its paths from it.
QString outputDir;

void save(QWidget& widget, const QString& name, QSize size) {
    widget.resize(size);
    widget.show();
    // The condition is never met, so this is a pause for the full timeout with the event loop
    // running. Without it the grab could come before layout and painting have caught up with the
    // new size and state.
    test::waitUntil([] { return false; }, 60);
    // The scheme becomes part of the file name, so the second pass of the loop writes
    // "signin-screen-dark.png" beside "signin-screen-light.png" instead of replacing it.
    const QString scheme = theme::currentScheme() == ColorScheme::Dark ? u"dark"_qs : u"light"_qs;
    const QString path = QStringLiteral("%1/%2-%3.png").arg(outputDir, name, scheme);
    widget.grab().save(path);
    std::printf("%s\n", qPrintable(path));
    widget.hide();
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the application object is created, so that nothing connects to the real
    // session bus first.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillory-gallery");
    test::GalleryApp gallery(argc, argv, QDir::currentPath() + u"/onboarding-gallery"_qs);
    outputDir = gallery.folder();
    Appearance::instance().install();

    test::FixtureService fixture;
    qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
    test::MemoryKeychain keychain;
    AuthClient auth(keychain, {fixture.baseUrl(), u"gallery-key"_qs});
    // Both the check and the prompt answer no, so the pictures do not depend on the access rights
    // of the machine that draws them.
    OnboardingViewModel::TrustCheck untrusted{[] { return false; }, [] { return false; }};

    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Appearance::instance().setForcedScheme(scheme);
        {
            OnboardingView view({}, {&auth, untrusted, [] {}});
            const QSize size(960, 700);
            save(view, u"firstrun-1-welcome"_qs, size);
            view.goForward();
            save(view, u"firstrun-2-access"_qs, size);
            // The environment's settings callback is empty here, so this brings up the help text
            // without opening anything on the desktop.
            view.openAccessibilitySettings();
            save(view, u"firstrun-2-access-help"_qs, size);
            view.model().setAxGranted(true);
            save(view, u"firstrun-2-access-granted"_qs, size);
            view.goForward();
            save(view, u"firstrun-3-signin"_qs, size);
            view.model().setStep(OnboardingViewModel::Step::practice);
            save(view, u"firstrun-4-practice"_qs, size);
            // Time stands still from here on, so the "improving" state lasts as long as the grab
            // needs; on the real clock the run could finish during the pause in save().
            ScopedManualScheduler clock;
            view.model().runPractice();
            save(view, u"firstrun-4-practice-improving"_qs, size);
            // Moves the clock by exactly the run's length, which is enough to finish it.
            clock.scheduler.advance(OnboardingViewModel::practiceSeconds);
            save(view, u"firstrun-4-practice-improved"_qs, size);
            view.goForward();
            save(view, u"firstrun-5-done"_qs, size);
        }
        {
            SignInView view(auth);
            save(view, u"signin-screen"_qs, QSize(1100, 720));
            view.form()->emailField()->setText(u"  ada@example.com "_qs);
            view.form()->sendCode(false);
            // The code must be typed after this wait, because a first send empties the code field.
            test::waitUntil([&] { return view.form()->stage() == MagicLinkForm::Stage::code; });
            view.form()->codeField()->setText(u"000000"_qs);
            view.form()->verifyCode();
            // The wrong code brings the form back to the code stage; waiting for the error as well
            // makes sure the picture shows it.
            test::waitUntil([&] { return view.form()->stage() == MagicLinkForm::Stage::code && view.form()->inlineError(); });
            save(view, u"signin-screen-code-error"_qs, QSize(1100, 720));
        }
    }
    // Signed in: the sign-in step's status row.
    {
        // The form goes away at the end of the block, but the session stays in auth, where the
        // views built below find it.
        MagicLinkForm form(auth);
        form.emailField()->setText(u"ada@example.com"_qs);
        form.codeField()->setText(QString::fromLatin1(test::routes::validEmailCode));
        form.verifyCode();
        test::waitUntil([&] { return auth.isSignedIn(); });
    }
    // A second pass over the schemes, because the pictures in the first loop need a signed-out
    // client in both of them.
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Appearance::instance().setForcedScheme(scheme);
        OnboardingView view({}, {&auth, untrusted, [] {}});
        view.model().setStep(OnboardingViewModel::Step::signIn);
        save(view, u"firstrun-3-signed-in"_qs, QSize(960, 700));
    }
    return 0;
}
