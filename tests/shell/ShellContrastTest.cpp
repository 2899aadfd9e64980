// Every text the design system draws in the main window, its layers, the
// first run, the sign-in screen, an alert and the feedback window reads
// against what is really behind it, light and dark: the
// text's colour laid over the pixels around it as the window draws them,
// measured as a contrast ratio (4.5:1, 3:1 for large text); the labels of
// its buttons read against the button's own fill. Texts in a
// colour the app takes as given (the accent, the system red, green and
// orange, the tertiary style) are listed apart rather than checked.
#include <QFontInfo>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <iostream>
#include <cmath>

#include "Contrast.h"
#include "EventWaits.h"
#include "MemoriesTestSupport.h"
#include "ShellTestSupport.h"
#include "core/UserDefaults.h"
#include "data/HistoryClient.h"
#include "design/Appearance.h"
#include "design/CVAlert.h"
#include "design/CVButton.h"
#include "design/CVModalBackdrop.h"
#include "design/CVText.h"
#include "onboarding/MagicLinkForm.h"
#include "onboarding/OnboardingView.h"
#include "shell/MainShellView.h"
#include "shell/RootView.h"
#include "shell/ShellPageFactories.h"
#include "shell/feedback/FeedbackView.h"
#include "shell/feedback/FeedbackWindowController.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// A colour the app takes as given, with its name, or an empty name.
QString givenColour(const QColor& text, const QColor& behind, ColorScheme scheme) {
    // Checks run from the narrowest case to the widest, and the first match names the colour. The
    // caller lists a named colour without checking it, so a loose match here would quietly take
    // texts out of the test.
    const QColor accent = theme::accent(scheme);
    // rgb() leaves out opacity, so a half-transparent accent still counts as the accent.
    const auto sameHue = [](const QColor& a, const QColor& b) { return a.rgb() == b.rgb(); };
    // White is given only on an accent ground. Each channel may differ by up to 3: with an accent
    // red of 50, a ground of 47 to 53 passes and 54 does not. White on any other ground goes on to
    // be checked.
    if (text.rgba() == qRgba(255, 255, 255, 255) && std::abs(behind.red() - accent.red()) < 4 &&
        std::abs(behind.green() - accent.green()) < 4 && std::abs(behind.blue() - accent.blue()) < 4)
        return u"white on accent"_s;
    if (sameHue(text, theme::accent(scheme))) return u"accent"_s;
    if (sameHue(text, theme::systemRed(scheme))) return u"system red"_s;
    if (sameHue(text, theme::systemGreen(scheme))) return u"system green"_s;
    if (sameHue(text, theme::systemOrange())) return u"system orange"_s;
    // Opacity is part of the match here: a text with the tertiary RGB at another opacity is not
    // given and must meet the limit.
    if (text.rgb() == theme::tertiary(scheme).rgb() && text.alpha() == theme::tertiary(scheme).alpha())
        return u"tertiary"_s;
    return {};
}

// One text below its limit; `large` records which limit applied, 3:1 or 4.5:1.
struct Reading {
    QString text;
    double ratio;
    bool large;
};

// What read() gathers over all the screens of one scheme. `checked` counts the texts held to a
// limit, failing ones included, and leaves out those in `given`.
struct Readings {
    QList<Reading> failing;
    QStringList given;
    int checked = 0;
};

// Grabs the window once, then measures its texts and button labels in that picture, adding to
// `out` so that calls add up. Colours come from the widgets but grounds from the pixels, so the
// window must be shown and its animations finished before the call.
void read(QWidget* window, ColorScheme scheme, Readings& out) {
    QImage image = window->grab().toImage();
    // Grabbed alone, such a window keeps transparent pixels, which are no ground to measure
    // against. Painting it over an opaque fill gives each pixel a final colour.
    if (window->testAttribute(Qt::WA_TranslucentBackground)) {
        // A see-through window over a plain desktop: what shows through its glass.
        QImage desktop(image.size(), QImage::Format_RGB32);
        desktop.fill(scheme == ColorScheme::Dark ? QColor(24, 26, 32) : QColor(196, 206, 222));
        QPainter(&desktop).drawImage(0, 0, image);
        image = desktop;
    }
    // Widget geometry is in logical pixels and the grab in device pixels. At a ratio of 2, a label
    // at (10, 20) of 100 by 30 is looked up at (20, 40) with 200 by 60.
    const qreal ratio = window->devicePixelRatioF();
    const QList<CVModalBackdrop*> layers = window->findChildren<CVModalBackdrop*>();
    // A widget is covered when some visible backdrop is not its ancestor. With two separate layers
    // visible, each would cover the other's texts and nothing would be measured, so one layer has
    // to close before the next is read.
    auto covered = [&](QWidget* widget) {
        return std::any_of(layers.begin(), layers.end(),
                           [&](CVModalBackdrop* layer) { return layer->isVisible() && !layer->isAncestorOf(widget); });
    };
    auto rectOf = [&](QWidget* widget) { return QRect(widget->mapTo(window, QPoint()) * ratio, widget->size() * ratio); };
    auto measure = [&](QWidget* widget, const QString& label, const QColor& colour, const QColor& behind) {
        // The colour is blended first because a translucent one has no contrast of its own: black
        // at half opacity on white reads as mid-grey, roughly 4:1 rather than 21:1.
        const double measured = test::contrast(test::over(colour, behind), behind);
        if (const QString name = givenColour(colour, behind, scheme); !name.isEmpty()) {
            out.given << name + u" "_s + QString::number(measured, 'f', 2) + u":1: "_s + label.left(40);
            return;
        }
        // QFontInfo gives the size and weight of the font really in use, which can differ from the
        // one the widget asked for.
        const QFontInfo font(widget->font());
        // Large means 24 px, or 19 px when bold. At a ratio of 3.2, a bold 20 px text passes while
        // a regular one of the same size fails.
        const bool large = font.pixelSize() >= 24 || (font.pixelSize() >= 19 && font.weight() >= QFont::Bold);
        ++out.checked;
        if (measured < (large ? 3.0 : 4.5)) out.failing.append({label.left(60), measured, large});
    };
    // isVisible() stays true for a widget scrolled out of its viewport, so the visible region is
    // tested too. Disabled widgets are left out, which means a text has to be enabled to be
    // measured.
    auto shown = [&](QWidget* widget, const QString& label) {
        // A separator dot says nothing a reader needs.
        return widget->isVisible() && widget->isEnabled() && !widget->visibleRegion().isEmpty() && !covered(widget) &&
               std::any_of(label.cbegin(), label.cend(), [](QChar c) { return c.isLetterOrNumber(); }) &&
               image.rect().intersects(rectOf(widget));
    };
    for (CVText* text : window->findChildren<CVText*>())
        if (shown(text, text->text()))
            measure(text, text->text(), text->color(scheme), test::commonColour(image, rectOf(text), true));
    // A button's label lies on its fill, drawn at the style's resting opacity.
    for (CVButton* button : window->findChildren<CVButton*>()) {
        // The mnemonic mark is not drawn as such, so "&Cancel" is judged and reported as "Cancel".
        const QString label = QString(button->text()).remove(u'&');
        // A button with a layout shows its label through child widgets; a CVText among them was
        // already measured by the loop above.
        if (button->layout() || !shown(button, label)) continue;
        QColor colour = button->foreground(scheme);
        // The three opacities multiply: a colour at 0.8, a style at 0.5 and content at 1.0 leave
        // the label at 0.4.
        colour.setAlphaF(colour.alphaF() * buttonStyles::labelOpacity(button->buttonStyle(), {false, false}) *
                         button->contentOpacity());
        measure(button, label, colour, test::commonColour(image, rectOf(button), false));
    }
}

class ShellContrastTest : public test::ShellTest {
protected:
    void TearDown() override {
        // The forced scheme sits in a shared instance and would outlast this test. Clearing it
        // here also covers a test that stopped early at a failed assertion.
        Appearance::instance().setForcedScheme(std::nullopt);
        ShellTest::TearDown();
    }
};

}  // namespace

// For each scheme the test builds every window anew, brings it to each state worth reading and
// collects the results in one Readings, judged only at the end so that one run reports every
// failing text.
TEST_F(ShellContrastTest, EveryTextReadsAgainstWhatIsBehindItInBothSchemes) {
    test::MemoriesEndpoint endpoint{fixture};
    endpoint.set({{u"m-1"_s, u"Spelling"_s, u"Answer in British English."_s, true, u"2026-01-01T12:00:00Z"_s}});
    startWithoutSession();
    const auto item = *HistoryClient::Item::fromJson(test::routes::cannedHistoryItem(u"rewrite-1"_s));
    const QString completeKey = QString::fromLatin1(RootView::onboardingCompleteKey);

    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
        // Set before any window of this round is built, so that they are all created under the
        // scheme that read() is given.
        Appearance::instance().setForcedScheme(scheme);
        Readings readings;

        MainShellView shell(*history, {*auth, *account, *memories, {}}, shellPages());
        shell.resize(1100, 720);
        shell.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
        // Without this wait the pages could be read while still loading, and the texts that depend
        // on the profile or the memories would be missed.
        ASSERT_TRUE(test::waitUntil([&] { return account->modelTier().has_value() && !memories->isLoading(); }, 20000));
        struct Screen {
            const char* name;
            std::function<void()> show;
        };
        // The order matters: each entry starts from the state the one before left. "home" does
        // nothing because it reads the shell as it opens, and the last two first close the layer
        // opened before them.
        const Screen screens[] = {
            {"home", [] {}},
            {"memories", [&] { shell.select(MainSection::memories); }},
            {"prompt", [&] { shell.select(MainSection::promptEngineering); }},
            {"history", [&] { shell.select(MainSection::history); }},
            {"insights", [&] { shell.select(MainSection::insights); }},
            // "Sign Out…" as a signed-in user sees it: enabled (these tests
            // have no keyring to keep a session in).
            {"settings popup",
             [&] {
                 shell.openSettingsPopup();
                 CVButton* signOut = nullptr;
                 for (CVButton* button : shell.settingsLayer()->findChildren<CVButton*>())
                     if (QString(button->text()).remove(u'&') == u"Sign Out\u2026"_s) signOut = button;
                 // A failed assertion leaves only this lambda; ASSERT_NO_FATAL_FAILURE around the
                 // call is what stops the test.
                 ASSERT_TRUE(signOut);
                 signOut->setEnabled(true);
             }},
            {"history detail", [&] { shell.dismissSettings(); shell.openHistoryDetail(item); }},
            {"memories sheet", [&] { shell.closeHistoryDetail(); shell.setMemoriesShowAdd(true); }},
        };
        for (const Screen& screen : screens) {
            ASSERT_NO_FATAL_FAILURE(screen.show()) << screen.name;
            ASSERT_TRUE(test::waitUntil([&] { return test::animationsSettled(&shell); })) << screen.name;
            read(&shell, scheme, readings);
        }
        shell.setMemoriesShowAdd(false);

        // Without this key RootView opens on the first run, which the cast below relies on.
        UserDefaults::standard().remove(completeKey);
        {
            RootView root;
            root.resize(1100, 720);
            root.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
            auto* firstRun = qobject_cast<OnboardingView*>(root.currentPage());
            ASSERT_NE(firstRun, nullptr);
            using Step = OnboardingViewModel::Step;
            for (auto step : {Step::welcome, Step::accessibility, Step::signIn, Step::practice, Step::done}) {
                // The step is set on the model directly, so no step has to be completed to reach
                // the next.
                firstRun->model().setStep(step);
                ASSERT_TRUE(test::waitUntil([&] { return test::animationsSettled(&root); }));
                read(&root, scheme, readings);
            }
        }
        // A returning user's sign-in screen, on its code stage with a refused code.
        UserDefaults::standard().setBool(completeKey, true);
        {
            // The history gets no user id.
            RootView root(*auth, [this] {
                HistoryViewModel::Services services{[]() -> std::optional<QString> { return std::nullopt; },
                                                    [](CancelToken) -> QCoro::Task<std::expected<bool, QString>> {
                                                        co_return true;
                                                    }};
                return std::make_unique<HistoryViewModel>(std::move(services), defaults);
            });
            root.resize(1100, 720);
            root.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
            MagicLinkForm* form = nullptr;
            ASSERT_TRUE(test::waitUntil([&] { return (form = root.currentPage()->findChild<MagicLinkForm*>()) != nullptr; }));
            ASSERT_TRUE(test::waitUntil([&] { return test::animationsSettled(&root); }));
            // The e-mail stage is read here, before sending the code replaces it.
            read(&root, scheme, readings);
            form->emailField()->setText(u"ada.lovelace@example.com"_s);
            form->sendCode(false);
            ASSERT_TRUE(test::waitUntil([&] { return form->stage() == MagicLinkForm::Stage::code; }, 20000));
            // The refusal must be scripted before verifyCode() sends its request. Waiting for the
            // inline error then makes sure its text is in the picture.
            fixture.scriptOnce("POST", "/api/auth/verify-otp", test::FixtureService::json(400, std::string("{}")));
            form->codeField()->setText(u"000000"_s);
            form->verifyCode();
            ASSERT_TRUE(test::waitUntil([&] { return form->inlineError().has_value(); }, 20000));
            ASSERT_TRUE(test::waitUntil([&] { return test::animationsSettled(&root); }));
            read(&root, scheme, readings);
        }
        // The key lives in the standard defaults, so it is removed before the next round and later
        // tests.
        UserDefaults::standard().remove(completeKey);

        {
            FeedbackWindowController feedback;
            feedback.show(FeedbackMode::feedback);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(feedback.window()));
            feedback.view()->setMessage(u"The panel is great."_s);
            ASSERT_TRUE(test::waitUntil([&] { return test::animationsSettled(feedback.window()); }));
            read(feedback.window(), scheme, readings);
            feedback.close();
        }

        CVAlert alert(u"Delete this memory?"_s, u"This instruction will be removed from every rewrite."_s);
        alert.addButton(u"&Cancel"_s, CVAlert::Role::cancel);
        alert.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&alert));
        read(&alert, scheme, readings);
        alert.hide();

        // Guards against an empty pass: if the windows showed no texts, nothing would fail. At
        // least 61 must be checked in each scheme.
        EXPECT_GT(readings.checked, 60);
        for (const Reading& r : readings.failing)
            ADD_FAILURE() << QString::number(r.ratio, 'f', 2).toStdString() << ":1 for \"" << r.text.toStdString()
                          << "\"" << (r.large ? " (large)" : "");
        // A text seen on several screens gives the same line each time. Lines differing in ratio
        // both stay.
        readings.given.removeDuplicates();
        std::cout << "In given colours:\n  " << readings.given.join(u"\n  "_s).toStdString() << std::endl;
    }
}
