// Each window walked with the keyboard alone, as a table: Tab goes round its
// controls in reading order (in the panel, Tab opens the request field),
// every stop shows its focus ring in pixels, Return presses what has the
// focus and Escape closes what can be closed.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <iostream>

#include "ShellTestSupport.h"
#include "core/UserDefaults.h"
#include "design/Appearance.h"
#include "design/CVAlert.h"
#include "design/CVButton.h"
#include "onboarding/OnboardingView.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayView.h"
#include "overlay/PromptEditor.h"
#include "overlay/OverlayWindowController.h"
#include "shell/MainShellView.h"
#include "shell/RootView.h"
#include "shell/ShellPageFactories.h"
#include "shell/feedback/FeedbackPanel.h"
#include "shell/feedback/FeedbackView.h"
#include "shell/feedback/FeedbackWindowController.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

QWidget* focused() { return QApplication::focusWidget(); }

void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = focused() ? focused() : QApplication::activeWindow();
    if (target) QTest::keyClick(target, key, mods);
}

QString nameOf(QWidget* widget) {
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget))
        if (const QString name = iface->text(QAccessible::Name); !name.isEmpty()) return name;
    return QString::fromLatin1(widget->metaObject()->className());
}

bool typesText(QWidget* widget) { return qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget); }

int changedPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

struct Round {
    QStringList names;
    QStringList withoutRing;
};

// The pixels that show whether `stop` has the focus: its own, or, for a
// text field whose box its parent draws, the parent's under it.
QImage ringPixels(QWidget* stop) {
    if (typesText(stop) && stop->parentWidget()) return stop->parentWidget()->grab(stop->geometry()).toImage();
    return stop->grab().toImage();
}

// One Tab round from the focus the window gave: each stop's name, and the
// stops whose pixels do not change when the focus leaves them (no ring).
// Text fields show the focus by their caret, except `ringedFields`.
Round tabRound(const QStringList& ringedFields = {}, int limit = 80) {
    Round round;
    QWidget* first = focused();
    if (!first) return round;
    for (int i = 0; i < limit; ++i) {
        QPointer<QWidget> stop = focused();
        if (!stop || (i > 0 && stop == first)) break;
        round.names << nameOf(stop);
        const QImage withFocus = ringPixels(stop);
        press(Qt::Key_Tab);
        // A stop that keeps the focus ends the round: look at it without.
        const bool alone = focused() == stop;
        if (alone) stop->clearFocus();
        if (stop && (!typesText(stop) || ringedFields.contains(round.names.back())) &&
            changedPixels(withFocus, ringPixels(stop)) < stop->width() + stop->height())
            round.withoutRing << round.names.back();
        if (alone) {
            stop->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return round;
}

class KeyboardWalkTest : public test::ShellTest {
protected:
    void TearDown() override {
        UserDefaults::standard().remove(QString::fromLatin1(RootView::onboardingCompleteKey));
        ShellTest::TearDown();
    }
};

}  // namespace

TEST_F(KeyboardWalkTest, EachWindowByTabReturnAndEscape) {
    startWithoutSession();
    MainShellView shell(*history, {*auth, *account, *memories, {}}, shellPages());
    shell.setWindowTitle(u"Quillory"_s);
    shell.resize(1100, 720);
    const QString completeKey = QString::fromLatin1(RootView::onboardingCompleteKey);
    std::unique_ptr<RootView> root;
    FeedbackWindowController feedback;
    std::unique_ptr<CVAlert> alert;
    // The panel as the capture drives it: Tab on an answer asks to improve
    // it, which opens the field for a request. Its stages change without
    // motion, so each stop is drawn as it stays.
    OverlayDesktop::setReduceMotionOverride(true);
    std::unique_ptr<OverlayWindowController> overlay;
    QPointer<OverlayViewModel> panelModel;
    bool submitted = false;
    bool cancelled = false;
    auto showPanel = [&] {
        overlay = std::make_unique<OverlayWindowController>();
        panelModel = new OverlayViewModel(u"make this better"_s);
        panelModel->setImproveStage(OverlayViewModel::ImproveStage::ready(
            ImprovementResult{u"Writing.Email"_s, u"Write a short thank-you note to Dana."_s, 0.9, true, std::nullopt}, false));
        submitted = cancelled = false;
        overlay->showOverlay(
            panelModel, [&](const QString&) { overlay->hideOverlay(); },
            [&] {
                cancelled = true;
                overlay->hideOverlay();
            },
            [&] { panelModel->setImproveStage(OverlayViewModel::ImproveStage::refining()); }, [&] { submitted = true; }, [] {});
        return test::waitUntil([&] {
            return overlay->hostingView() && focused() == static_cast<QWidget*>(overlay->hostingView()->promptEditor()) &&
                   overlay->panel()->isActiveWindow();
        });
    };

    auto showShell = [&] {
        shell.show();
        shell.activateWindow();
        return QTest::qWaitForWindowActive(&shell);
    };
    auto showRoot = [&](bool firstRun) {
        if (firstRun) UserDefaults::standard().remove(completeKey);
        else UserDefaults::standard().setBool(completeKey, true);
        root = std::make_unique<RootView>();
        root->setWindowTitle(u"Quillory"_s);
        root->resize(1100, 720);
        root->show();
        root->activateWindow();
        return QTest::qWaitForWindowActive(root.get());
    };

    struct Walk {
        const char* name;
        std::function<bool()> open;         // shows the window; focus is where it opens
        QStringList round;                  // the first Tab stops, in order, from there
        QString returnOn;                   // the stop Return is pressed on
        std::function<bool()> returned;     // what Return did
        std::function<bool()> escaped;      // what Escape did; empty where nothing closes
        std::function<void()> close;
        QStringList ringedFields;            // text fields that show a ring too
        std::function<void()> beforeReturn;  // what a person does first
    };
    const Walk walks[] = {
        {"main window",
         [&] {
             if (!showShell()) return false;
             shell.bellButton()->setFocus(Qt::TabFocusReason);
             shell.sidebarToggle()->setFocus(Qt::TabFocusReason);
             return true;
         },
         {u"Hide sidebar"_s, u"Home"_s, u"Memories"_s, u"Prompt"_s, u"History"_s, u"Settings"_s, u"Help"_s,
          u"Notifications"_s, u"Account"_s, u"Copy sample text"_s, u"Customize shortcut"_s},
         u"History"_s,
         [&] { return shell.selection() == MainSection::history; },
         {},
         [&] { shell.select(MainSection::home); }},
        {"settings popup",
         [&] {
             shell.bellButton()->setFocus(Qt::TabFocusReason);
             shell.openSettingsPopup();
             return test::waitUntil([&] { return shell.settingsLayer() && shell.settingsLayer()->isAncestorOf(focused()); });
         },
         {u"Account"_s, u"Close"_s, u"Display name"_s, u"Appearance"_s},
         u"Close"_s,
         [&] { return !shell.showSettings(); },
         [&] { return !shell.showSettings() && focused() == shell.bellButton(); },
         [&] { shell.hide(); }},
        {"first run",
         [&] { return showRoot(true); },
         {u"Get started"_s},
         u"Get started"_s,
         [&] {
             auto* firstRun = qobject_cast<OnboardingView*>(root->currentPage());
             return firstRun && firstRun->model().step() != OnboardingViewModel::Step::welcome;
         },
         {},
         [&] { root.reset(); }},
        {"sign-in",
         [&] { return showRoot(false); },
         {u"Email address"_s},
         {},
         {},
         {},
         [&] { root.reset(); }},
        {"feedback window",
         [&] {
             feedback.show(FeedbackMode::feedback);
             feedback.window()->activateWindow();
             return QTest::qWaitForWindowActive(feedback.window());
         },
         {u"Message"_s, u"Cancel"_s, u"Close"_s},
         u"Cancel"_s,
         [&] { return !feedback.window() || !feedback.window()->isVisible(); },
         [&] { return !feedback.window() || !feedback.window()->isVisible(); },
         [&] { feedback.close(); }},
        {"alert",
         [&] {
             alert = std::make_unique<CVAlert>(u"Delete this memory?"_s, u"This instruction will be removed from every rewrite."_s);
             alert->addButton(u"&Delete"_s, CVAlert::Role::destructive);
             alert->addButton(u"&Cancel"_s, CVAlert::Role::cancel);
             alert->open();
             return QTest::qWaitForWindowActive(alert.get());
         },
         {u"Cancel"_s, u"Delete"_s},
         u"Delete"_s,
         [&] { return !alert->isVisible() && alert->result() == QDialog::Accepted; },
         [&] { return !alert->isVisible() && alert->result() == QDialog::Rejected; },
         [&] { alert.reset(); }},
        {"panel",
         showPanel,
         {u"Improved prompt"_s, u"Describe any changes"_s},
         u"Describe any changes"_s,
         [&] { return submitted; },
         [&] { return cancelled && !overlay->panel()->isVisible(); },
         [&] {
             overlay.reset();
             OverlayDesktop::setReduceMotionOverride(std::nullopt);
         },
         {u"Describe any changes"_s},
         [&] { QTest::keyClicks(focused(), u"shorter"_s); }},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.name);
        ASSERT_TRUE(walk.open());
        ASSERT_TRUE(test::waitUntil([] { return focused() != nullptr; })) << "nothing has the focus";
        const Round round = tabRound(walk.ringedFields);
        std::cout << walk.name << ": " << round.names.join(u" | "_s).toStdString() << std::endl;
        EXPECT_EQ(round.names.mid(0, walk.round.size()), walk.round);
        EXPECT_TRUE(round.withoutRing.isEmpty()) << "no ring on " << round.withoutRing.join(u", "_s).toStdString();
        if (!walk.returnOn.isEmpty()) {
            for (int i = 0; i < 80 && focused() && nameOf(focused()) != walk.returnOn; ++i) press(Qt::Key_Tab);
            ASSERT_TRUE(focused() && nameOf(focused()) == walk.returnOn) << "no stop " << walk.returnOn.toStdString();
            if (walk.beforeReturn) walk.beforeReturn();
            press(Qt::Key_Return);
            EXPECT_TRUE(test::waitUntil(walk.returned)) << "Return on " << walk.returnOn.toStdString();
        }
        if (walk.escaped) {
            // Return closed it: open it again for Escape.
            if (!walk.returnOn.isEmpty()) ASSERT_TRUE(walk.open());
            press(Qt::Key_Escape);
            EXPECT_TRUE(test::waitUntil(walk.escaped)) << "Escape";
        }
        walk.close();
    }
}
