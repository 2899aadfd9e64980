// The design system's alert window: its keys and its answer.
#include <QAccessible>
#include <QTest>

#include <algorithm>
#include <functional>

#include "DesignTestSupport.h"
#include "QtTestSupport.h"
#include "design/CVAlert.h"
#include "design/CVButton.h"
#include "design/CVText.h"

using namespace corvane;
using namespace corvane::test;
using namespace Qt::StringLiterals;

namespace {
// One way of closing the alert: act performs it on the open window, clicked is the text of the
// button the alert must then name, and result is the dialog code it must return. The code alone
// can't tell Keep from Delete, since both give Accepted, so the two are checked together.
struct Answer {
    const char* name;
    std::function<void(CVAlert&)> act;
    const char* clicked;
    int result;
};
}  // namespace

TEST(Alert, KeysAnswerWithTheFocusedDefaultOrTheCancelButton) {
    theme::setAnimationsEnabled(false);
    const Answer answers[] = {
        {"Return on the default", [](CVAlert& a) { QTest::keyClick(a.focusWidget(), Qt::Key_Return); }, "Keep",
         QDialog::Accepted},
        {"Escape", [](CVAlert& a) { QTest::keyClick(a.focusWidget(), Qt::Key_Escape); }, "Cancel", QDialog::Rejected},
        {"Tab to Delete, then Space",
         [](CVAlert& a) {
             // Focus starts on Keep and Tab goes Keep, Cancel, Delete, so two presses are enough.
             // The bound of five ends the loop if Delete can't be reached; Space then lands on
             // another button and the row fails instead of hanging.
             for (int i = 0; i < 5 && a.focusWidget()->property("text").toString() != QStringLiteral("Delete"); ++i)
                 QTest::keyClick(a.focusWidget(), Qt::Key_Tab);
             // Space presses the button that has the focus, here one that is not the default. A
             // destructive answer still counts as Accepted; of the three buttons, it is Cancel
             // that gives Rejected.
             QTest::keyClick(a.focusWidget(), Qt::Key_Space);
         },
         "Delete", QDialog::Accepted},
        {"window closed", [](CVAlert& a) { a.close(); }, "Cancel", QDialog::Rejected},
    };
    // Each row builds its own alert, so no focus, clicked button or result carries over from the
    // row before.
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        CVAlert alert(QStringLiteral("Delete this memory?"), QStringLiteral("It goes from every rewrite."));
        alert.addButton(QStringLiteral("Delete"), CVAlert::Role::destructive);
        alert.addButton(QStringLiteral("Cancel"), CVAlert::Role::cancel);
        // Keep is added last and still becomes the default, so being added first does not decide
        // it.
        CVButton* keep = alert.addButton(QStringLiteral("Keep"), CVAlert::Role::normal);
        EXPECT_EQ(alert.defaultButton(), keep);
        alert.open();
        // The keys are sent to the alert's focus widget, so the window must be active and its
        // focus settled before act runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&alert));
        EXPECT_EQ(alert.focusWidget(), keep);
        answer.act(alert);
        // The alert need not be hidden by the time act returns, so this polls before the answer is
        // read.
        ASSERT_TRUE(waitUntil([&] { return !alert.isVisible(); }));
        // An assertion, because the next check dereferences the button. It also covers closing the
        // window, which must report Cancel and not a null button.
        ASSERT_NE(alert.clickedButton(), nullptr);
        EXPECT_EQ(alert.clickedButton()->text().toStdString(), answer.clicked);
        EXPECT_EQ(alert.result(), answer.result);
    }
    theme::setAnimationsEnabled(true);
}

// However long its title or message, the alert keeps its width and shows
// every word, wrapped: one unbroken run (a link) is broken where it must.
TEST(Alert, LongTextsWrapInsideTheAlertsWidth) {
    // Six copies of a 62-character sentence, 372 characters in all, can't fit on one line of the
    // alert. The link below has 140 characters and no space, so wrapping at words alone would not
    // hold it.
    const QString sentence = QStringLiteral("We couldn't reach the service to delete this memory just now. ").repeated(6);
    const QString link = QStringLiteral("https://example.com/") + QString(120, QLatin1Char('a'));
    const struct {
        const char* name;
        QString title;
        QString message;
    } cases[] = {
        {"long message", QStringLiteral("Delete this memory?"), sentence},
        {"unbroken link", QStringLiteral("Open this link?"), link},
        {"long title", sentence, QStringLiteral("It goes from every rewrite.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVAlert alert(c.title, c.message);
        alert.addButton(QStringLiteral("Cancel"), CVAlert::Role::cancel);
        alert.addButton(QStringLiteral("OK"), CVAlert::Role::normal);
        alert.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&alert));
        // 380 is an upper bound: the text has to grow downwards, not widen the window.
        EXPECT_LE(alert.width(), 380);
        const auto texts = alert.findChildren<CVText*>();
        for (const CVText* text : texts) {
            if (text->isHidden() || text->text().isEmpty()) continue;
            EXPECT_LE(text->geometry().right(), alert.width()) << text->text().toStdString();
            // The lines are taken at the width the text really has on screen. A break may swallow
            // the space it falls on, so spaces are removed from both sides before comparing; a
            // word that was dropped or elided still makes them differ.
            const QStringList lines = text->visibleLines(text->width());
            EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), QString(text->text()).remove(QLatin1Char(' ')));
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "cut at the bottom";
        }
        alert.close();
    }
}

// The buttons sit right to left in the order they were added; Tab and a
// screen reader meet them left to right, as the row reads.
TEST(Alert, TabAndAScreenReaderMeetTheButtonsInTheOrderTheyShow) {
    CVAlert alert(QStringLiteral("Delete this memory?"), QStringLiteral("It goes from every rewrite."));
    alert.addButton(QStringLiteral("Delete"), CVAlert::Role::destructive);
    alert.addButton(QStringLiteral("Cancel"), CVAlert::Role::cancel);
    alert.addButton(QStringLiteral("Keep"), CVAlert::Role::normal);
    alert.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&alert));

    // Sorting by x gives the order on screen, whatever order buttons() returns. Delete, Cancel,
    // Keep were added in that order, so from the left they read Keep, Cancel, Delete.
    QList<CVButton*> shown = alert.buttons();
    std::sort(shown.begin(), shown.end(), [](CVButton* a, CVButton* b) { return a->x() < b->x(); });
    QStringList onScreen;
    for (CVButton* button : shown) onScreen << button->text();
    EXPECT_EQ(onScreen.join(u", "_s).toStdString(), "Keep, Cancel, Delete");

    QStringList read;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&alert);
    ASSERT_NE(window, nullptr);
    // Walks the accessible tree depth first, in child order. It is a std::function so that the
    // lambda can call itself by name. A push button is noted and not entered, so each one is read
    // once.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (!child) continue;
            if (child->role() == QAccessible::PushButton) read << child->text(QAccessible::Name);
            else walk(child);
        }
    };
    walk(window);
    EXPECT_EQ(read.join(u", "_s).toStdString(), onScreen.join(u", "_s).toStdString()) << "the order a screen reader reads";

    QStringList tabbed;
    shown.first()->setFocus(Qt::TabFocusReason);
    // The name is noted before Tab is pressed. Three buttons therefore give three names, and the
    // third press moves the focus from Delete back to Keep, which the last check relies on.
    for (int i = 0; i < shown.size(); ++i) {
        tabbed << qobject_cast<CVButton*>(alert.focusWidget())->text();
        QTest::keyClick(alert.focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(tabbed.join(u", "_s).toStdString(), onScreen.join(u", "_s).toStdString()) << "the order Tab goes";
    EXPECT_EQ(qobject_cast<CVButton*>(alert.focusWidget()), shown.first()) << "and round again";
    alert.close();
}
