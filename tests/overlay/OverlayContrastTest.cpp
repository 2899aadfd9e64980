// The panel's own texts read against what the panel draws behind them, in
// each stage, light and dark: each text's ink measured against the colour
// most of its box has, 4.5:1 (3:1 for large text). Texts in a colour the app
// takes as given are listed apart rather than checked.
#include <QAbstractButton>
#include <QAccessible>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

#include <iostream>

#include "Contrast.h"
#include "OverlayTestSupport.h"
#include "design/AppearancePreference.h"
#include "overlay/OverlayStyle.h"

using namespace corvane;
using namespace corvane::test;
using Stage = OverlayViewModel::ImproveStage;

namespace {

Explanation explanation() {
    return Explanation{{ExplanationChange{QStringLiteral("Named the audience"), QStringLiteral("Sets the voice of the reply.")}}};
}

// What a reader is given as text: a label, a button's title, an editor's text.
QString textOf(QWidget* widget) {
    // A widget that is a label, an editor or a button is settled here, even when its text is
    // empty; only other widgets go on to the accessible lookup below.
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    // An empty editor shows its placeholder, so that is the text whose ink gets measured.
    if (auto* editor = qobject_cast<QPlainTextEdit*>(widget))
        return editor->toPlainText().isEmpty() ? editor->placeholderText() : editor->toPlainText();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    // Widgets that draw their own text are none of the three classes above. They count only when
    // they present themselves as static text or a heading, and then by their accessible name. Any
    // other widget gives an empty string, which the test's letter-or-digit check drops.
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget))
        if (iface->role() == QAccessible::StaticText || iface->role() == QAccessible::Heading)
            return iface->text(QAccessible::Name);
    return {};
}

// Collected over all stages of one scheme and reported together at its end, so one bad text does
// not hide the others.
struct Failure {
    QString stage;
    QString text;
    double ratio;
};

class OverlayContrast : public OverlayFixture {
protected:
    // The test ends with the dark scheme applied, so the preference goes back to System here, also
    // when an assertion failed on the way.
    void TearDown() override {
        AppearancePreference::apply(AppearancePreference::System);
        OverlayFixture::TearDown();
    }
};

}  // namespace

TEST_F(OverlayContrast, EveryTextOfEveryStageReadsInBothSchemes) {
    struct Case {
        const char* name;
        std::function<void(OverlayViewModel*)> setUp;
    };
    // The loading case sets nothing: it measures the stage in which show() leaves the panel.
    const Case cases[] = {
        {"loading", [](OverlayViewModel*) {}},
        {"ready", [](OverlayViewModel* m) { m->setImproveStage(Stage::ready(sampleResult(QStringLiteral("Write a note."), explanation()), true)); }},
        {"refining", [](OverlayViewModel* m) { m->setImproveStage(Stage::refining()); }},
        {"refined", [](OverlayViewModel* m) { m->setImproveStage(Stage::refined(QStringLiteral("Refined text"), explanation())); }},
        {"failed", [](OverlayViewModel* m) { m->setImproveStage(Stage::failed(ImprovementError::timeout())); }},
        {"signed out", [](OverlayViewModel* m) { m->setImproveStage(Stage::failed(ImprovementError::notSignedIn())); }},
        {"rate limited",
         [](OverlayViewModel* m) { m->setImproveStage(Stage::rateLimited(QStringLiteral("You've reached the hourly limit."), 125)); }},
    };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Applied before any panel of this scheme is shown, so each one is built in the right
        // colours.
        AppearancePreference::apply(dark ? AppearancePreference::Dark : AppearancePreference::Light);
        QList<Failure> failing;
        QStringList given;
        int checked = 0;
        for (const Case& c : cases) {
            OverlayViewModel* model = show(QStringLiteral("draft"), false);
            c.setUp(model);
            settle();
            // The slab over a plain desktop: what shows through its edge.
            const QImage shot = view()->grab().toImage();
            // This format carries no alpha. The panel's see-through pixels are blended with the
            // fill colour below, so the measurement works on the colours a reader would see.
            QImage image(shot.size(), QImage::Format_RGB32);
            image.fill(dark ? QColor(24, 26, 32) : QColor(196, 206, 222));
            // The painter is a temporary and ends with this statement, so the drawing is finished
            // before the image is read.
            QPainter(&image).drawImage(0, 0, shot);
            const qreal ratio = view()->devicePixelRatioF();
            for (QWidget* widget : view()->findChildren<QWidget*>()) {
                // Drops the mnemonic marker, so "&Copy" is reported as "Copy". The string serves
                // only for filtering and reporting; the ratio comes from the pixels.
                const QString text = textOf(widget).remove(u'&');
                if (!widget->isVisible() || !widget->isEnabled() || widget->visibleRegion().isEmpty() ||
                    !std::any_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isLetterOrNumber(); }))
                    continue;
                const QRect r(widget->mapTo(view(), QPoint()) * ratio, widget->size() * ratio);
                QColor behind;
                const double measured = inkContrast(image, r, &behind);
                // White on the accent fill: a colour the app takes as given.
                const QColor accent = overlay_style::accent();
                // Each channel may be off by up to 3: an accent red of 100 accepts 97 to 103. A
                // match goes to the given list and counts neither as checked nor as failing.
                if (std::abs(behind.red() - accent.red()) < 4 && std::abs(behind.green() - accent.green()) < 4 &&
                    std::abs(behind.blue() - accent.blue()) < 4) {
                    given << QStringLiteral("white on accent %1:1: %2").arg(measured, 0, 'f', 2).arg(text.left(40));
                    continue;
                }
                // QFontInfo tells the font actually in use, with a pixel size even where the font
                // was set in points.
                const QFontInfo font(widget->font());
                // Bold text of 20 pixels counts as large and needs 3:1; the same size in a medium
                // weight needs 4.5:1.
                const bool large = font.pixelSize() >= 24 || (font.pixelSize() >= 19 && font.weight() >= QFont::Bold);
                ++checked;
                if (measured < (large ? 3.0 : 4.5)) failing.append({QString::fromLatin1(c.name), text.left(60), measured});
            }
            controller->hideOverlay();
            settle();
        }
        // Guards against a pass with nothing measured. At least 21 texts are needed per scheme, an
        // average of three for each of the seven stages.
        EXPECT_GT(checked, 20);
        given.removeDuplicates();
        std::cout << "In given colours:\n  " << given.join(QStringLiteral("\n  ")).toStdString() << std::endl;
        for (const Failure& f : failing)
            ADD_FAILURE() << f.stage.toStdString() << ": " << QString::number(f.ratio, 'f', 2).toStdString() << ":1 for \""
                          << f.text.toStdString() << "\"";
    }
}
