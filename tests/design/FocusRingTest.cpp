// The keyboard focus ring and the keys that press a focused control, on the
// design system's own buttons and switch, in both schemes.
#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

#include "DesignTestSupport.h"
#include "QtTestSupport.h"
#include "design/CVButton.h"
#include "design/CVText.h"
#include "design/CVToggle.h"
#include "design/FocusRing.h"

using namespace corvane;
using namespace corvane::test;

namespace {

struct Control {
    const char* name;
    std::function<QAbstractButton*()> make;
};

const Control controls[] = {
    {"prominent text button", [] { return new CVButton(CVBorderedProminentButtonStyle{}, QStringLiteral("Save")); }},
    {"bordered text button", [] { return new CVButton(CVBorderedButtonStyle{}, QStringLiteral("Cancel")); }},
    {"icon-only close button",
     [] {
         auto* b = new CVButton(CVHoverButtonStyle{8, true});
         b->setSymbol(QStringLiteral("xmark"));
         b->setFixedFrame(QSize(28, 28));
         return b;
     }},
    {"navigation row",
     [] {
         auto* b = new CVButton(CVNavRowButtonStyle{false, 10}, QStringLiteral("Home"));
         b->setFixedSize(200, 34);
         return b;
     }},
    {"switch", [] { return new CVToggle; }},
    // A button whose label is a filled panel of its own that covers it.
    {"button made of a filled panel",
     [] {
         auto* b = new CVButton(CVProminentButtonStyle{});
         auto* layout = new QVBoxLayout(b);
         layout->setContentsMargins(0, 0, 0, 0);
         auto* panel = new QWidget;
         panel->setAutoFillBackground(true);
         QPalette palette = panel->palette();
         palette.setColor(QPalette::Window, QColor(0, 122, 255));
         panel->setPalette(palette);
         panel->setFixedSize(120, 30);
         layout->addWidget(panel);
         focusRing::paintAboveChildren(b, 9);
         return b;
     }},
};

// A window with a plain button before the control, so the focus can sit elsewhere.
struct Host {
    explicit Host(QAbstractButton* control) : control(control) {
        auto* row = new QHBoxLayout(&window);
        before = new CVButton(CVBorderedButtonStyle{}, QStringLiteral("Before"));
        row->addWidget(before);
        row->addWidget(control);
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }
    QImage picture() { return renderOver(control, QColor(200, 200, 200)); }
    QWidget window;
    CVButton* before = nullptr;
    QAbstractButton* control = nullptr;
    bool active = false;
};

int changedPixels(const QImage& a, const QImage& b, QColor* sample = nullptr) {
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++changed;
                if (sample && changed == 1) *sample = b.pixelColor(x, y);
            }
    return changed;
}

}  // namespace

TEST(FocusRing, EveryControlShowsARingOnlyWhileFocused) {
    for (auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SchemeScope scope(scheme);
        for (const Control& c : controls) {
            SCOPED_TRACE(std::string(name(scheme)) + " " + c.name);
            Host host(c.make());
            ASSERT_TRUE(host.active);
            host.before->setFocus(Qt::TabFocusReason);
            const QImage unfocused = host.picture();
            QTest::keyClick(host.before, Qt::Key_Tab);
            ASSERT_TRUE(host.control->hasFocus());
            const QImage focused = host.picture();
            // A ring all around the outline, not a speck.
            const int perimeter = host.control->width() + host.control->height();
            EXPECT_GT(changedPixels(unfocused, focused), perimeter) << "ring pixels";
            // Back to the first control: the ring goes away again.
            QTest::keyClick(host.control, Qt::Key_Backtab);
            ASSERT_TRUE(host.before->hasFocus());
            EXPECT_EQ(changedPixels(unfocused, host.picture()), 0);
            // Focus given by code (a click, a sheet opening) shows no ring;
            // the keyboard's focus does, also after the window was away.
            host.control->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(host.control->hasFocus());
            EXPECT_EQ(changedPixels(unfocused, host.picture()), 0);
            host.before->setFocus(Qt::OtherFocusReason);
            host.control->setFocus(Qt::ShortcutFocusReason);
            QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(host.control, &back);
            EXPECT_EQ(changedPixels(focused, host.picture()), 0);
        }
    }
}

TEST(FocusRing, RingIsTheAccentAndStandsOutInBothSchemes) {
    for (auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SCOPED_TRACE(name(scheme));
        SchemeScope scope(scheme);
        Host host(new CVButton(CVHoverButtonStyle{8, false}, QStringLiteral("Notifications")));
        ASSERT_TRUE(host.active);
        host.control->setFocus(Qt::TabFocusReason);
        const QImage image = host.picture();
        // The middle of the left edge lies on the ring: the accent, whatever
        // the fill; just inside it the separator in the background's colour.
        const QColor edge = image.pixelColor(1, image.height() / 2);
        EXPECT_GT(edge.blue(), edge.red() + 80) << edge.name().toStdString();
        const QColor inner = image.pixelColor(3, image.height() / 2);
        const QColor separator = over(focusRing::separator(scheme), QColor(200, 200, 200));
        EXPECT_TRUE(near(inner, separator, 40)) << inner.name().toStdString();
    }
}

TEST(FocusRing, ReturnAndSpacePressTheFocusedControl) {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool presses;
    };
    const Key keys[] = {{Qt::Key_Return, Qt::NoModifier, true},   {Qt::Key_Enter, Qt::KeypadModifier, true},
                        {Qt::Key_Space, Qt::NoModifier, true},    {Qt::Key_Return, Qt::ControlModifier, false},
                        {Qt::Key_Return, Qt::AltModifier, false}, {Qt::Key_A, Qt::NoModifier, false}};
    theme::setAnimationsEnabled(false);
    for (const Control& c : controls) {
        Host host(c.make());
        ASSERT_TRUE(host.active);
        for (const Key& k : keys) {
            SCOPED_TRACE(std::string(c.name) + " key " + std::to_string(k.key) + " mods " +
                         std::to_string(int(k.modifiers)));
            host.control->setFocus(Qt::TabFocusReason);
            QSignalSpy clicked(host.control, &QAbstractButton::clicked);
            QTest::keyClick(host.control, k.key, k.modifiers);
            // animateClick releases on a timer.
            waitUntil([&] { return clicked.count() > 0; }, k.presses ? 2000 : 300);
            EXPECT_EQ(clicked.count(), k.presses ? 1 : 0);
        }
        // A disabled control takes no key.
        host.control->setEnabled(false);
        QSignalSpy clicked(host.control, &QAbstractButton::clicked);
        QTest::keyClick(host.control, Qt::Key_Return);
        waitUntil([&] { return clicked.count() > 0; }, 300);
        EXPECT_EQ(clicked.count(), 0);
    }
    theme::setAnimationsEnabled(true);
}

// A disabled button fades as a whole: a prominent fill too, not only its label.
TEST(DisabledLook, AProminentFillFadesTowardsTheBackground) {
    const QColor backdrop(200, 200, 200);
    auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SchemeScope scope(scheme);
        for (const Control& c : {Control{"prominent", [] { return new CVButton(CVProminentButtonStyle{}, QStringLiteral("Add")); }},
                                 Control{"bordered prominent",
                                         [] { return new CVButton(CVBorderedProminentButtonStyle{}, QStringLiteral("Send")); }}}) {
            SCOPED_TRACE(std::string(name(scheme)) + " " + c.name);
            std::unique_ptr<QAbstractButton> button(c.make());
            button->resize(button->sizeHint());
            // Left of the label, inside the rounded corners: fill only.
            const QPoint spot(6, button->height() / 2);
            const QColor enabled = renderOver(button.get(), backdrop).pixelColor(spot);
            button->setEnabled(false);
            const QColor disabled = renderOver(button.get(), backdrop).pixelColor(spot);
            EXPECT_LT(distance(disabled, backdrop), distance(enabled, backdrop) / 2)
                << enabled.name().toStdString() << " -> " << disabled.name().toStdString();
        }
    }
}

// "&Sign In", on a button that draws its text and on one whose label is a
// text view of its own: Alt+S presses the button, the label shows without the
// mark, only an underline more, and a screen reader says "Sign In".
TEST(Mnemonic, AltAndTheMarkedLetterPressTheButton) {
    struct Kind {
        const char* name;
        std::function<CVButton*(const QString&)> make;
    };
    const Kind kinds[] = {
        {"text button", [](const QString& title) { return new CVButton(CVBorderedButtonStyle{}, title); }},
        {"button labelled by its own text view",
         [](const QString& title) {
             auto* b = new CVButton(CVBorderedProminentButtonStyle{});
             auto* label = new CVText;
             label->setColorRole([](ColorScheme) { return QColor(Qt::white); });
             auto* row = new QHBoxLayout(b);
             row->setContentsMargins(8, 4, 8, 4);
             row->addWidget(label);
             b->setLabelTitle(label, title);
             return b;
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Host host(kind.make(QStringLiteral("&Sign In")));
        ASSERT_TRUE(host.active);
        std::unique_ptr<CVButton> plain(kind.make(QStringLiteral("Sign In")));
        EXPECT_EQ(host.control->sizeHint(), plain->sizeHint()) << "the mark takes no room";
        plain->resize(host.control->size());
        const QImage marked = renderOver(host.control, QColor(200, 200, 200));
        const QImage unmarked = renderOver(plain.get(), QColor(200, 200, 200));
        int top = marked.height(), bottom = -1;
        for (int y = 0; y < marked.height(); ++y)
            for (int x = 0; x < marked.width(); ++x)
                if (marked.pixel(x, y) != unmarked.pixel(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
        ASSERT_GE(bottom, 0) << "no underline";
        EXPECT_LE(bottom - top, 2) << "more than an underline differs: rows " << top << " to " << bottom;
        QSignalSpy clicked(host.control, &QAbstractButton::clicked);
        QTest::keyClick(&host.window, Qt::Key_S, Qt::AltModifier);
        waitUntil([&] { return clicked.count() > 0; }, 2000);
        EXPECT_EQ(clicked.count(), 1);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(host.control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Sign In"));
    }
}

// A plain text button has no room around its label: the ring lies under the
// text, and every solid pixel of the label is still there with the focus.
TEST(FocusRing, APlainTextButtonKeepsItsLabelWhole) {
    for (auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SCOPED_TRACE(name(scheme));
        SchemeScope scope(scheme);
        auto* button = new CVButton(CVProminentButtonStyle{}, QStringLiteral("Skip practice"));
        button->setForeground([](ColorScheme) { return QColor(0, 0, 0); });
        Host host(button);
        ASSERT_TRUE(host.active);
        host.before->setFocus(Qt::TabFocusReason);
        const QImage unfocused = host.picture();
        QTest::keyClick(host.before, Qt::Key_Tab);
        ASSERT_TRUE(button->hasFocus());
        const QImage focused = host.picture();
        int solid = 0, lost = 0;
        for (int y = 0; y < unfocused.height(); ++y)
            for (int x = 0; x < unfocused.width(); ++x)
                if (unfocused.pixelColor(x, y).lightness() < 20) {  // inside a glyph
                    ++solid;
                    if (focused.pixelColor(x, y).lightness() >= 60) ++lost;
                }
        ASSERT_GT(solid, 20) << "the label shows";
        EXPECT_EQ(lost, 0) << "label pixels painted over by the ring";
        EXPECT_GT(changedPixels(unfocused, focused), button->width()) << "a ring shows";
    }
}
