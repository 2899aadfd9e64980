// quillory-gallery: draws every design component in every state, light and
// dark, into PNG files (one sheet per group and scheme) for a look by eye.
//   quillory-gallery [output-folder] [--scale 2]
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

#include "GalleryApp.h"
#include "GalleryPicture.h"
#include "design/AppearancePreference.h"
#include "design/Appearance.h"
#include "design/BrandFont.h"
#include "design/CVAlert.h"
#include "design/CVAppMark.h"
#include "design/CVButton.h"
#include "design/CVCardStyle.h"
#include "design/CVIntentChip.h"
#include "design/CVKeyCap.h"
#include "design/CVLiftBadge.h"
#include "design/CVLogoMark.h"
#include "design/CVModalBackdrop.h"
#include "design/CVPanelStyle.h"
#include "design/CVRewriteKindBadge.h"
#include "design/CVRowHoverModifier.h"
#include "design/CVSolidModalSlabStyle.h"
#include "design/CVText.h"
#include "design/CVToggle.h"
#include "design/CVViewHeader.h"
#include "design/CVWindowBackground.h"
#include "design/Theme.h"
#include "GallerySections.h"

using namespace corvane;

namespace {

// Gives a widget its hovered look without a real pointer. The same point (1, 1) serves as local,
// scene and global position. sendEvent() delivers before it returns and takes no ownership, so the
// event can live on the stack and the widget has already handled it when the caller goes on.
void hoverOn(QWidget* widget) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(widget, &enter);
}

CVText* caption(const QString& text) {
    auto* label = new CVText(text);
    label->setFont(brandFont(11, FontWeight::Medium));
    label->setColorRole(CVText::secondaryStyle());
    return label;
}

// Puts a caption above a widget and hands back a box that owns both through its layout. The left
// alignment keeps the widget at its own size hint instead of stretching it over the column, so a
// caller who wants it wider has to set a minimum or fixed size first.
QWidget* labelled(const QString& text, QWidget* widget) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(caption(text));
    column->addWidget(widget, 0, Qt::AlignLeft);
    return box;
}

// Lays out one grid row per button style and one column per state, then a row of toggles and a row
// of hover surfaces. Column 0 holds the captions and row 0 the state names, which is why both
// loops below add 1 to their indices.
QWidget* buttonsSheet() {
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(14);
    grid->setColumnMinimumWidth(0, 140);
    const QStringList states = {QStringLiteral("idle"), QStringLiteral("hovered"), QStringLiteral("pressed")};
    for (int c = 0; c < states.size(); ++c) grid->addWidget(caption(states[c]), 0, c + 1);
    // Holds a factory rather than a button, because a widget can sit in only one grid cell and
    // each style is needed three times.
    struct Row {
        QString name;
        std::function<CVButton*()> make;
    };
    const std::vector<Row> rows = {
        {QStringLiteral("hover (icon)"), [] {
             auto* b = new CVButton(CVHoverButtonStyle{8, false});
             b->setSymbol(QStringLiteral("doc.on.doc"));
             b->setFont(brandFont(12));
             b->setForeground(CVText::secondaryStyle());
             // The icon buttons have no text to take a width from, so they get a fixed square of
             // 28 x 28.
             b->setFixedFrame(QSize(28, 28));
             return b;
         }},
        {QStringLiteral("hover (circular)"), [] {
             auto* b = new CVButton(CVHoverButtonStyle{8, true});
             b->setSymbol(QStringLiteral("xmark"));
             b->setFont(brandFont(12, FontWeight::Semibold));
             b->setForeground(CVText::secondaryStyle());
             b->setFixedFrame(QSize(28, 28));
             return b;
         }},
        {QStringLiteral("nav row"), [] {
             auto* b = new CVButton(CVNavRowButtonStyle{false, 8}, QStringLiteral("History"));
             b->setSymbol(QStringLiteral("clock.arrow.circlepath"));
             b->setContentPadding(QMargins(10, 6, 10, 6));
             b->setLabelAlignment(Qt::AlignLeft);
             // labelled() is not used for these cells, but the grid aligns them left as well. The
             // minimum width is what makes the row wider than its short text, so that its
             // highlight can be judged as a row.
             b->setMinimumWidth(160);
             return b;
         }},
        {QStringLiteral("nav row, active"), [] {
             auto* b = new CVButton(CVNavRowButtonStyle{true, 8}, QStringLiteral("Home"));
             b->setSymbol(QStringLiteral("square.grid.2x2"));
             b->setContentPadding(QMargins(10, 6, 10, 6));
             b->setLabelAlignment(Qt::AlignLeft);
             b->setMinimumWidth(160);
             return b;
         }},
        {QStringLiteral("link"), [] {
             auto* b = new CVButton(CVLinkButtonStyle{}, QStringLiteral("Open Settings"));
             // The colour is given as a function of the scheme, not as a value, so the same
             // factory serves both the light and the dark sheet.
             b->setForeground([](ColorScheme s) { return theme::accent(s); });
             return b;
         }},
        {QStringLiteral("row"), [] {
             auto* b = new CVButton(CVRowButtonStyle{10}, QStringLiteral("Sign out"));
             b->setContentPadding(QMargins(12, 8, 12, 8));
             b->setMinimumWidth(160);
             return b;
         }},
        {QStringLiteral("prominent"), [] {
             auto* b = new CVButton(CVProminentButtonStyle{}, QStringLiteral("Continue"));
             b->setForeground([](ColorScheme s) { return theme::accent(s); });
             b->setFont(brandFont(14, FontWeight::Semibold));
             return b;
         }},
        {QStringLiteral("bordered prominent"), [] {
             return new CVButton(CVBorderedProminentButtonStyle{}, QStringLiteral("Accept"));
         }},
        {QStringLiteral("bordered"), [] { return new CVButton(CVBorderedButtonStyle{}, QStringLiteral("Cancel")); }},
    };
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        grid->addWidget(caption(rows[r].name), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            // A fresh button for each cell. The states add up from left to right: column 0 is
            // untouched, column 1 is hovered, column 2 is hovered and held down, as a pressed
            // button also has the pointer over it.
            CVButton* b = rows[r].make();
            if (c >= 1) hoverOn(b);
            // setDown() changes only the held-down state. It emits no click, so nothing has to be
            // connected or released afterwards.
            if (c == 2) b->setDown(true);
            grid->addWidget(b, r + 1, c + 1, Qt::AlignLeft);
        }
    }
    // First free row below the styles. With nine styles in rows 1 to 9, this is row 10, and the
    // hover rows go to row 11. It is derived from the list, so a new style moves both down by
    // itself.
    const int last = static_cast<int>(rows.size()) + 1;
    grid->addWidget(caption(QStringLiteral("toggle")), last, 0);
    auto* off = new CVToggle;
    auto* on = new CVToggle;
    on->setOn(true);
    auto* disabled = new CVToggle;
    // Switched on before it is disabled, so that the sheet shows the disabled look of a filled
    // track next to the plain on state.
    disabled->setOn(true);
    disabled->setEnabled(false);
    grid->addWidget(labelled(QStringLiteral("off"), off), last, 1);
    grid->addWidget(labelled(QStringLiteral("on"), on), last, 2);
    grid->addWidget(labelled(QStringLiteral("disabled"), disabled), last, 3);

    grid->addWidget(caption(QStringLiteral("row hover")), last + 1, 0);
    // The same three states as for the buttons: idle, hovered, hovered and pressed. This widget
    // has its own setPressed() for the last one, where the buttons use setDown().
    for (int c = 0; c < 3; ++c) {
        auto* row = new CVRowHoverModifier(10);
        auto* text = new CVText(QStringLiteral("A row that is not a button"));
        text->setFont(brandFont(13));
        row->contentLayout()->setContentsMargins(10, 8, 10, 8);
        // The text goes into the layout that the row provides, not into the row directly, so that
        // the margins set on that layout apply to it.
        row->contentLayout()->addWidget(text);
        if (c >= 1) hoverOn(row);
        if (c == 2) row->setPressed(true);
        grid->addWidget(row, last + 1, c + 1);
    }
    return sheet;
}

// Shows the surfaces in a grid of two columns; the card and the backdrop scene span both. Empty
// surfaces have nothing to take a size from, so each of them gets a fixed one.
QWidget* surfacesSheet() {
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    grid->setSpacing(18);

    auto* card = new CVCardStyle(16, 14);
    auto* cardText = new CVText(QStringLiteral("Card: full width, content at the leading edge"));
    cardText->setFont(brandFont(13));
    card->contentLayout()->addWidget(cardText);
    grid->addWidget(labelled(QStringLiteral("CVCardStyle"), card), 0, 0, 1, 2);

    auto* panel = new CVPanelStyle(16, false);
    panel->setFixedSize(220, 120);
    grid->addWidget(labelled(QStringLiteral("CVPanelStyle"), panel), 1, 0);
    auto* flush = new CVPanelStyle(16, true);
    flush->setFixedSize(220, 104);
    grid->addWidget(labelled(QStringLiteral("CVPanelStyle, flush bottom"), flush), 1, 1);

    auto* slab = new CVSolidModalSlabStyle(18);
    slab->setFixedSize(240, 150);
    grid->addWidget(labelled(QStringLiteral("CVSolidModalSlabStyle"), slab), 2, 0);

    auto* logos = new QWidget;
    auto* logoRow = new QHBoxLayout(logos);
    logoRow->setContentsMargins(0, 0, 0, 0);
    // Bottom alignment lets the three marks stand on one line although their heights differ.
    for (qreal size : {24.0, 48.0, 72.0}) logoRow->addWidget(new CVLogoMark(size), 0, Qt::AlignBottom);
    grid->addWidget(labelled(QStringLiteral("CVLogoMark 24 / 48 / 72"), logos), 2, 1);

    // A small stand-alone scene: the window background plays the screen, and the backdrop is its
    // child and lies over it. The slab of 180 x 110 is smaller than the screen of 300 x 200, so
    // dimmed background stays visible on all sides.
    auto* screen = new CVWindowBackground;
    screen->setFixedSize(300, 200);
    auto* sheetContent = new CVSolidModalSlabStyle(14);
    sheetContent->setFixedSize(180, 110);
    // The dismiss callback is empty because no one clicks in a picture. The screen is passed as
    // parent and already has its fixed size here.
    auto* backdrop = new CVModalBackdrop([] {}, sheetContent, screen);
    // The parent is still hidden, so this only marks the backdrop as wanted; it becomes visible
    // together with the screen.
    backdrop->show();
    grid->addWidget(labelled(QStringLiteral("CVWindowBackground + CVModalBackdrop"), screen), 3, 0, 1, 2);
    return sheet;
}

// Stacks headers, badges and font samples in one column. The headers are added directly; the rest
// goes through the row() helper below, so the order of the calls is the order on the sheet.
QWidget* badgesSheet() {
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    column->setSpacing(16);

    auto* accessory = new CVButton(CVHoverButtonStyle{8, false});
    accessory->setSymbol(QStringLiteral("plus"));
    accessory->setFixedFrame(QSize(28, 28));
    auto* header = new CVViewHeader(QStringLiteral("History"), QStringLiteral("Every prompt you improved, newest first"),
                                    accessory);
    // labelled() would leave the header at its size hint. The minimum gives it room, so that the
    // distance between the titles and the accessory can be seen.
    header->setMinimumWidth(520);
    column->addWidget(labelled(QStringLiteral("CVViewHeader"), header));
    column->addWidget(labelled(QStringLiteral("CVViewHeader, no accessory"),
                               new CVViewHeader(QStringLiteral("Memories"), QStringLiteral("Standing instructions"))));

    // Appends one captioned line of widgets to the column. The list carries only pointers; the new
    // box becomes the owner of the widgets as they enter its layout. The closing stretch takes up
    // spare width, so the badges stay packed at the left.
    auto row = [&](const QString& name, std::initializer_list<QWidget*> widgets) {
        auto* box = new QWidget;
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        for (QWidget* w : widgets) h->addWidget(w, 0, Qt::AlignVCenter);
        h->addStretch(1);
        column->addWidget(labelled(name, box));
    };
    row(QStringLiteral("CVKeyCap"), {new CVKeyCap(QStringLiteral("Ctrl")), new CVKeyCap(QStringLiteral("Alt")),
                                     new CVKeyCap(QStringLiteral("Space")), new CVKeyCap(QStringLiteral("K")),
                                     new CVKeyCap(QString())});
    // A dotted intent, a plain one, and one with empty parts before its first letter, to show what
    // the chip makes of irregular input.
    row(QStringLiteral("CVIntentChip"), {new CVIntentChip(QStringLiteral("writing.email")),
                                         new CVIntentChip(QStringLiteral("code")),
                                         new CVIntentChip(QStringLiteral("..x.y"))});
    row(QStringLiteral("CVRewriteKindBadge"), {new CVRewriteKindBadge(false), new CVRewriteKindBadge(true)});
    // One value above zero, zero itself and one below, so that each sign has its picture.
    row(QStringLiteral("CVLiftBadge"), {new CVLiftBadge(38), new CVLiftBadge(0), new CVLiftBadge(-4)});
    row(QStringLiteral("CVAppMark"), {new CVAppMark(QStringLiteral("Im"), 24), new CVAppMark(QStringLiteral("Rf"), 24),
                                      new CVAppMark(QStringLiteral("Q"), 44)});
    auto* wordmark = new CVText(QStringLiteral("Quillory"));
    wordmark->setFont(namedFont(QStringLiteral("InstrumentSerif-Regular"), 34));
    auto* italic = new CVText(QStringLiteral("write it better"));
    italic->setFont(namedFont(QStringLiteral("InstrumentSerif-Italic"), 22));
    italic->setColorRole(CVText::secondaryStyle());
    row(QStringLiteral("Instrument Serif (wordmark)"), {wordmark, italic});
    return sheet;
}

// Draws one sheet into a file and returns whether that worked. The content must come from the heap
// and is used up: the layout makes it a child of the local window, which deletes it on return.
// That is why the callers pass a newly made widget each time.
bool render(QWidget* content, const QString& path, qreal scale) {
    CVWindowBackground window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(content);
    // Polishing comes before measuring, because style and fonts can change the size hints.
    window.ensurePolished();
    window.adjustSize();
    // Takes the hint but not less than 560 x 100 in either direction: a hint of 300 x 400 becomes
    // 560 x 400, and one of 700 x 80 becomes 700 x 100.
    QSize size = window.sizeHint().expandedTo(QSize(560, 100));
    // Wrapped text needs a height that depends on the width. It is asked for only now that the
    // final width is known, and it can only raise the height, never cut it.
    if (window.hasHeightForWidth()) size.setHeight(std::max(size.height(), window.heightForWidth(size.width())));
    window.resize(size);
    return test::saveWindowPicture(window, path, scale, 3);
}

// Each control idle, beside it holding the keyboard focus (one control has
// the focus at a time, so each focused copy is drawn on its own), and last
// disabled.
bool renderFocusRings(const QString& path, qreal scale) {
    // Works in two passes: first the whole window is drawn with no ring wanted, then each control
    // of column 2 takes the focus in turn, is drawn into an image of its own and is pasted over
    // its spot in the large picture.
    CVWindowBackground window;
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(14);
    grid->setColumnMinimumWidth(0, 140);
    // The common base class lets the toggle share the list with the buttons. Each factory runs
    // three times per row, for the idle, the focused and the disabled copy.
    const std::vector<std::pair<QString, std::function<QAbstractButton*()>>> controls = {
        {QStringLiteral("Bordered prominent"), [] { return new CVButton(CVBorderedProminentButtonStyle{}, QStringLiteral("Save")); }},
        {QStringLiteral("Bordered"), [] { return new CVButton(CVBorderedButtonStyle{}, QStringLiteral("Cancel")); }},
        {QStringLiteral("Prominent"), [] { return new CVButton(CVProminentButtonStyle{}, QStringLiteral("Add")); }},
        {QStringLiteral("Link"), [] { return new CVButton(CVLinkButtonStyle{}, QStringLiteral("Resend code")); }},
        {QStringLiteral("Mnemonic"), [] { return new CVButton(CVBorderedButtonStyle{}, QStringLiteral("&Sign In")); }},
        {QStringLiteral("Icon only (close)"),
         [] {
             auto* b = new CVButton(CVHoverButtonStyle{8, true});
             b->setSymbol(QStringLiteral("xmark"));
             b->setFixedFrame(QSize(28, 28));
             return b;
         }},
        {QStringLiteral("Navigation row"),
         [] {
             auto* b = new CVButton(CVNavRowButtonStyle{false, 10}, QStringLiteral("History"));
             b->setSymbol(QStringLiteral("clock.arrow.circlepath"));
             b->setLabelAlignment(Qt::AlignLeft);
             b->setFixedSize(200, 34);
             return b;
         }},
        {QStringLiteral("Toggle"), [] { return new CVToggle; }},
    };
    // Remembers the copies of column 2 for the second pass. The window owns them, so the list must
    // not be used beyond its life.
    QList<QAbstractButton*> focused;
    for (int i = 0; i < int(controls.size()); ++i) {
        auto* label = new CVText(controls[i].first);
        label->setFont(brandFont(11));
        label->setColorRole(CVText::secondaryStyle());
        grid->addWidget(label, i, 0, Qt::AlignVCenter);
        grid->addWidget(controls[i].second(), i, 1, Qt::AlignLeft | Qt::AlignVCenter);
        focused.append(controls[i].second());
        grid->addWidget(focused.last(), i, 2, Qt::AlignLeft | Qt::AlignVCenter);
        QAbstractButton* disabled = controls[i].second();
        disabled->setEnabled(false);
        grid->addWidget(disabled, i, 3, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // A widget only really gets the keyboard focus in a visible, active window. Handling the
    // pending events here lets the activation arrive and the layout settle before the window's
    // size is read below.
    window.show();
    window.activateWindow();
    QCoreApplication::processEvents();
    // The image is measured in device pixels and the ratio tells painters so: a window of 500 x
    // 400 at scale 2 gives 1000 x 800 pixels, while all drawing below keeps using window
    // coordinates.
    QImage image(window.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new image has undefined content, and the render call below asks for the children without
    // the window background, so the base colour has to be laid down first.
    image.fill(Appearance::palette(theme::currentScheme()).color(QPalette::Window));
    window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QPainter painter(&image);
    for (QAbstractButton* control : focused) {
        // Tab as the reason makes this keyboard focus rather than focus from a click. Taking it
        // also removes it from the previous control, whose picture has already been pasted by
        // then.
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QImage piece(control->size() * scale, QImage::Format_ARGB32_Premultiplied);
        piece.setDevicePixelRatio(scale);
        // Starts transparent, so that what the control leaves unpainted, such as the area outside
        // rounded corners, shows the window's background after pasting.
        piece.fill(Qt::transparent);
        control->render(&piece, QPoint(), QRegion(), QWidget::DrawChildren);
        // Clear the idle copy's spot first, then lay the focused one over it.
        window.render(&painter, control->pos(), QRegion(control->geometry()), QWidget::DrawWindowBackground);
        // pos() is valid in the large picture because the grid makes the controls direct children
        // of the window. The piece carries its own pixel ratio, so it lands at its logical size.
        painter.drawImage(control->pos(), piece);
    }
    // Drawing is finished before the image is written to disk.
    painter.end();
    const bool ok = image.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// An alert as the delete confirmation shows it.
bool renderAlert(const QString& path, qreal scale) {
    CVAlert alert(QStringLiteral("Delete this memory?"), QStringLiteral("This instruction will be removed from every rewrite."));
    alert.addButton(QStringLiteral("Delete"), CVAlert::Role::destructive);
    // addButton() returns the new button, which is passed straight on, so that the harmless choice
    // is the default and not the deletion.
    alert.setDefaultButton(alert.addButton(QStringLiteral("Cancel"), CVAlert::Role::cancel));
    alert.adjustSize();
    return test::saveWindowPicture(alert, path, scale, 3);
}

}  // namespace

// Draws all sheets once per scheme and reports success through the exit code. The gallery object
// comes first because Qt needs its application object before a widget can exist.
int main(int argc, char** argv) {
    test::GalleryApp gallery(argc, argv, QStringLiteral("gallery"));
    const QString out = gallery.folder();
    const qreal scale = gallery.option(QStringLiteral("--scale"), QStringLiteral("1")).toDouble();
    bool ok = true;
    for (auto preference : {AppearancePreference::Light, AppearancePreference::Dark}) {
        // The scheme is switched, and the resulting events are handled, before a widget of this
        // round is made. Sheets built earlier could still carry colours of the previous scheme.
        AppearancePreference::apply(preference);
        QCoreApplication::processEvents();
        const QString scheme = AppearancePreference(preference).rawValue();
        // Functions instead of finished widgets: each sheet is built right before it is drawn and
        // is gone when render() returns, so nothing is carried from one scheme into the next.
        const std::vector<std::pair<QString, std::function<QWidget*()>>> sheets = {
            {QStringLiteral("buttons"), buttonsSheet},
            {QStringLiteral("surfaces"), surfacesSheet},
            {QStringLiteral("badges"), badgesSheet},
        };
        // The &= operator evaluates its right side even when ok is already false, so one failed
        // picture does not stop the others. With && the rest would be skipped. The name and the
        // scheme form the file name, so sheet names must differ from each other.
        for (const auto& [name, make] : sheets) ok &= render(make(), out + QStringLiteral("/%1-%2.png").arg(name, scheme), scale);
        for (const auto& [name, make] : gallery::moreSheets())
            ok &= render(make(), out + QStringLiteral("/%1-%2.png").arg(name, scheme), scale);
        ok &= renderFocusRings(out + QStringLiteral("/focus-rings-%1.png").arg(scheme), scale);
        ok &= renderAlert(out + QStringLiteral("/alert-%1.png").arg(scheme), scale);
    }
    // Zero only if every picture of both schemes was saved.
    return ok ? 0 : 1;
}
