/*
 * Builds one history entry as a widget whose form is fixed at construction: a title line, then
 * either a short preview or two text sections and a delete button. The row never changes its own
 * expanded state. A click on the chevron or on the row's surface only calls the toggle callback,
 * and the owner answers by building new rows. Deleting works the same way through its own
 * callback, while copying is done within the row.
 */
#include "shell/settings/HistoryRow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/IntentText.h"
#include "design/AccessibleRoles.h"
#include "design/Appearance.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVText.h"
#include "design/Theme.h"

namespace corvane {

using namespace Qt::StringLiterals;
using namespace theme;

namespace {

// The selectable text of a section on its soft rounded background.
class SectionText : public QWidget {
public:
    explicit SectionText(const QString& text, QWidget* parent = nullptr) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        label_ = new QLabel(text, this);
        // Without this QLabel guesses the format, and a text that contains markup such as <b>
        // would be rendered instead of shown as written.
        label_->setTextFormat(Qt::PlainText);
        label_->setWordWrap(true);
        label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label_->setFont(systemFont(12));
        label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The label's palette is read anew on each call and only the text colour replaced, so its
        // other colours are kept.
        Appearance::follow(label_, [label = label_](ColorScheme scheme) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, primary(scheme));
            label->setPalette(palette);
        });
        layout->addWidget(label_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The scheme is read on each paint, so the background needs no registration of its own as
        // the label's colour does.
        p.setBrush(withOpacity(secondary(currentScheme()), 0.08));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QLabel* label_;
};

// Makes the link-style buttons of the expanded row. A destructive button gets one fixed red for
// both colour schemes; the others get a function that yields the accent colour of the scheme
// passed in.
CVButton* borderlessButton(const QString& title, const QString& symbol, bool destructive, qreal fontSize, QWidget* parent) {
    auto* button = new CVButton(CVLinkButtonStyle{}, title, parent);
    button->setSymbol(symbol);
    button->setFont(systemFont(fontSize));
    if (destructive) button->setForeground(QColor(0xFF, 0x3B, 0x30));
    else button->setForeground([](ColorScheme s) { return accent(s); });
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// The item and the callbacks are moved into members, so the body must read `item_`; the parameter
// `item` is already moved from.
HistoryRow::HistoryRow(HistoryClient::Item item, bool expanded, std::function<void()> onToggle, std::function<void()> onDelete,
                       QWidget* parent)
    : QWidget(parent), item_(std::move(item)), expanded_(expanded), onToggle_(std::move(onToggle)), onDelete_(std::move(onDelete)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* title = new CVText(titleText(item_), this);
    title->setFont(systemFont(13, FontWeight::Medium));
    title->setMaxLines(1);
    // With an Ignored width policy the title's own length does not count in the layout, so a long
    // title gives way and leaves the age and chevron their room.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(title, 1);
    auto* age = new CVText(item_.relativeCreatedText(), this);
    age->setFont(systemFont(10));
    age->setColorRole(CVText::secondaryStyle());
    top->addWidget(age);
    chevron_ = new CVButton(CVHoverButtonStyle{6, false}, this);
    accessibility::setExpanded(chevron_, expanded_);
    chevron_->setSymbol(expanded_ ? u"chevron.up"_s : u"chevron.down"_s);
    chevron_->setFont(systemFont(11, FontWeight::Semibold));
    chevron_->setForeground(CVButton::ColorRole([](ColorScheme s) { return secondary(s); }));
    chevron_->setAccessibleName(expanded_ ? u"Collapse"_s : u"Expand"_s);
    // Calling an empty std::function throws, so the callback is tested first; either callback may
    // be left empty.
    connect(chevron_, &CVButton::clicked, this, [this] { if (onToggle_) onToggle_(); });
    top->addWidget(chevron_);
    column->addLayout(top);

    if (!expanded_) {
        auto* preview = new CVText(item_.output_text, this);
        preview->setFont(systemFont(10));
        preview->setColorRole(CVText::secondaryStyle());
        preview->setMaxLines(2);
        column->addWidget(preview);
        // A collapsed row ends here: deleteButton() stays null and copyButtons() stays empty,
        // which callers have to allow for.
        return;
    }

    auto* details = new QVBoxLayout;
    details->setContentsMargins(0, 4, 0, 0);
    details->setSpacing(10);
    details->addWidget(section(u"Original"_s, item_.input_text));
    details->addWidget(section(u"Improved"_s, item_.output_text));
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    delete_ = borderlessButton(u"Delete"_s, u"trash"_s, true, 11, this);
    connect(delete_, &CVButton::clicked, this, [this] { if (onDelete_) onDelete_(); });
    actions->addWidget(delete_);
    details->addLayout(actions);
    column->addLayout(details);
}

// Builds a captioned block with its copy button and text. Each call appends to copyButtons_, so
// the order of the calls in the constructor decides the order there: the original text's button
// first, the improved text's second.
QWidget* HistoryRow::section(const QString& label, const QString& text) {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    auto* caption = new CVText(label, box);
    caption->setFont(systemFont(10, FontWeight::Semibold));
    caption->setColorRole(CVText::secondaryStyle());
    line->addWidget(caption);
    line->addStretch(1);
    auto* copy = borderlessButton(u"Copy"_s, u"doc.on.doc"_s, false, 11, box);
    // The lambda keeps its own copy of the text, as the `text` reference is not valid beyond this
    // call.
    connect(copy, &CVButton::clicked, this, [text] {
        // Replaces whatever the clipboard held with this text alone.
        auto* mime = new QMimeData;
        mime->setText(text);
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
    });
    copyButtons_.append(copy);
    line->addWidget(copy);
    column->addLayout(line);
    column->addWidget(new SectionText(text, box));
    return box;
}

// Any kind other than refine reads "Improve". A refine item with the intent "writing.email" gives
// "Refine — writing · email".
QString HistoryRow::titleText(const HistoryClient::Item& item) {
    QString title = item.kind == HistoryClient::Item::Kind::refine ? u"Refine"_s : u"Improve"_s;
    if (item.intent) title += u" — "_s + intentText(*item.intent);
    return title;
}

QString HistoryRow::intentText(const QString& intent) { return intentDisplayText(intent); }

void HistoryRow::mousePressEvent(QMouseEvent* event) {
    // Pressing another button while the left one is held clears the flag, which calls the click
    // off.
    pressed_ = event->button() == Qt::LeftButton;
    // Accepting the press keeps it from passing on to the parent and makes this row receive the
    // matching release.
    event->accept();
}

void HistoryRow::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs both press and release of the left button, with the release inside the row;
    // dragging out before letting go cancels it.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Reset before the callback, so no member is written after the owner has reacted to the
    // toggle.
    pressed_ = false;
    if (click && onToggle_) onToggle_();
}

}  // namespace corvane
