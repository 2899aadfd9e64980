/*
 * Builds the sheet for writing one instruction and keeps its counter, primary button and chips in
 * step with the text. The constructor lays out the widgets, connects `textChanged` and only then
 * puts in the starting text, so that text passes the same limit as typing. A text change runs
 * limitContent and then syncDerived; limitContent may call setContent again, with `limiting_`
 * stopping a second round. `placed_` and `placedShown_` let content() return untouched text
 * exactly as given, and `selected_` remembers which chips are on.
 */
#include "memories/MemoryEditorSheet.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/TextClusters.h"
#include "design/AccessibleRoles.h"
#include "design/Appearance.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVHairline.h"
#include "design/CVSolidModalSlabStyle.h"
#include "design/CVText.h"
#include "design/CVToggle.h"
#include "design/FlowLayout.h"
#include "design/GlassStyle.h"
#include "design/Theme.h"
#include "memories/MemoriesFieldFrame.h"
#include "memories/MemoryQuickSuggestion.h"
#include "memories/MemorySuggestionChip.h"

namespace corvane {
namespace {

constexpr int sheetWidth = 520;

CVText* text(const QString& value, const QFont& font, CVText::ColorRole role, int maxLines = 1) {
    auto* label = new CVText(value);
    label->setFont(font);
    label->setColorRole(std::move(role));
    label->setMaxLines(maxLines);
    return label;
}

CVText* sectionLabel(const QString& value) {
    QFont font = brandFont(10.5, FontWeight::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return text(value.toUpper(), font, CVText::secondaryStyle());
}

// Returns the layout so that creation and set-up fit in one expression. Callers that want margins
// must set them after this call.
QBoxLayout* tight(QBoxLayout* layout, int spacing) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

CVButton* textButton(const QString& title, const QFont& font, CVButton::ColorRole color) {
    auto* button = new CVButton(CVHoverButtonStyle{7, false}, title);
    button->setFont(font);
    button->setForeground(std::move(color));
    button->setContentPadding(QMargins(8, 5, 8, 5));
    return button;
}

}  // namespace

MemoryEditorSheet::MemoryEditorSheet(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    auto* slab = new CVSolidModalSlabStyle(20);
    // The slab itself is the sheet's width; its shadow lies outside it.
    const QMargins shadowRoom = slab->contentLayout()->contentsMargins();
    // For example, shadow margins of 30 on both sides would give a widget 580 wide around the 520
    // slab.
    setFixedWidth(sheetWidth + shadowRoom.left() + shadowRoom.right());
    tight(new QVBoxLayout(this), 0)->addWidget(slab);
    auto* sheet = slab->contentLayout();
    sheet->setSpacing(0);

    // Title bar.
    auto* titleBar = new QWidget;
    auto* titleRow = tight(new QHBoxLayout(titleBar), 12);
    titleRow->setContentsMargins(28, 24, 28, 18);
    auto* titles = tight(new QVBoxLayout, 5);
    QFont titleFont = brandFont(18, FontWeight::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    titles->addWidget(accessibility::heading(text(config_.title, titleFont, CVText::primaryStyle())));
    if (!config_.subtitle.isEmpty())
        titles->addWidget(text(config_.subtitle, brandFont(12), CVText::secondaryStyle(), 0));
    titleRow->addLayout(titles, 1);
    titleRow->addSpacing(8);
    closeButton_ = new CVButton(CVHoverButtonStyle{8, true});
    closeButton_->setSymbol(QStringLiteral("xmark"));
    closeButton_->setFont(brandFont(11, FontWeight::Semibold));
    closeButton_->setForeground(CVText::secondaryStyle());
    closeButton_->setFixedFrame(QSize(28, 28));
    closeButton_->setToolTip(QStringLiteral("Close"));
    closeButton_->setAccessibleName(QStringLiteral("Close"));
    connect(closeButton_, &CVButton::clicked, this, [this] { closeSheet(); });
    titleRow->addWidget(closeButton_, 0, Qt::AlignTop);
    sheet->addWidget(titleBar);
    sheet->addWidget(new CVHairline);

    // Body.
    auto* body = new QWidget;
    auto* bodyColumn = tight(new QVBoxLayout(body), 0);
    bodyColumn->setContentsMargins(28, 22 + 18, 28, 24);

    auto* instruction = tight(new QVBoxLayout, 7);
    instruction->addWidget(sectionLabel(QStringLiteral("Instruction")));
    auto* box = new MemoriesFieldFrame(MemoriesFieldFrame::editorBox());
    editor_ = new QPlainTextEdit;
    editor_->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the sheet's controls; an instruction has no use for a tab character.
    editor_->setTabChangesFocus(true);
    editor_->setFont(brandFont(13));
    // With no fill here and a transparent Base in applyEditorColors, the frame's own background
    // shows behind the text.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    editor_->setPlaceholderText(QStringLiteral("e.g. I prefer concise explanations without unnecessary details"));
    editor_->setAccessibleName(QStringLiteral("Memory"));
    applyEditorColors();
    // The palette holds fixed colours, so it has to be filled again when the scheme changes.
    connect(&Appearance::instance(), &Appearance::schemeChanged, this, &MemoryEditorSheet::applyEditorColors);
    editor_->document()->setDocumentMargin(4);
    auto* boxLayout = tight(new QVBoxLayout(box), 0);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    boxLayout->addWidget(editor_);
    // The layout's margins take 4 above and 4 below, which leaves the editor 96 of the 104.
    box->setFixedHeight(96 + 8);
    instruction->addWidget(box);
    bodyColumn->addLayout(instruction);

    bodyColumn->addSpacing(8);
    auto* counterRow = tight(new QHBoxLayout, 8);
    counterRow->addWidget(text(QStringLiteral("Included in every rewrite when enabled."), brandFont(11.5),
                               CVText::secondaryStyle()));
    counterRow->addStretch(1);
    counter_ = text(QString(), brandFont(11.5, FontWeight::Medium), CVText::tertiaryStyle());
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counterRow->addWidget(counter_);
    bodyColumn->addLayout(counterRow);

    bodyColumn->addSpacing(16);
    auto* switchRow = tight(new QHBoxLayout, 12);
    auto* switchText = tight(new QVBoxLayout, 2);
    switchText->addWidget(text(QStringLiteral("Enabled"), brandFont(13, FontWeight::Semibold), CVText::primaryStyle()));
    switchText->addWidget(text(QStringLiteral("Turn off to keep without applying"), brandFont(11.5),
                               CVText::secondaryStyle()));
    switchRow->addLayout(switchText);
    switchRow->addStretch(1);
    toggle_ = new CVToggle;
    toggle_->setAccessibleName(QStringLiteral("Enabled"));
    switchRow->addWidget(toggle_, 0, Qt::AlignVCenter);
    bodyColumn->addLayout(switchRow);

    bodyColumn->addSpacing(18);
    auto* suggestions = tight(new QVBoxLayout, 7);
    suggestions->addWidget(sectionLabel(QStringLiteral("Quick suggestions")));
    auto* chipBox = new QWidget;
    auto* flow = new FlowLayout(chipBox, 8, 8, FlowLayout::FlowRowAlignment::leading);
    flow->setContentsMargins(0, 0, 0, 0);
    // The id serves as the chip's object name, which chip() and syncDerived read back to match
    // chips to suggestions. A click does not change the chip directly: it goes to
    // toggleSuggestion, and syncDerived then sets the chip's state.
    for (const auto& suggestion : MemoryQuickSuggestion::all()) {
        auto* chip = new MemorySuggestionChip(suggestion.label);
        chip->setObjectName(suggestion.id);
        const QString id = suggestion.id;
        connect(chip, &MemorySuggestionChip::clicked, this, [this, id] { toggleSuggestion(id); });
        flow->addWidget(chip);
        chips_ << chip;
    }
    suggestions->addWidget(chipBox);
    bodyColumn->addLayout(suggestions);
    sheet->addWidget(body);
    sheet->addWidget(new CVHairline);

    // Buttons.
    auto* buttons = new QWidget;
    auto* buttonRow = tight(new QHBoxLayout(buttons), 10);
    buttonRow->setContentsMargins(28, 16, 28, 16);
    if (config_.onDelete) {
        delete_ = textButton(QStringLiteral("Delete"), brandFont(13, FontWeight::Semibold),
                             [](ColorScheme scheme) { return theme::systemRed(scheme); });
        connect(delete_, &CVButton::clicked, this, [this] { runThenDismiss(config_.onDelete); });
        buttonRow->addWidget(delete_);
    }
    buttonRow->addStretch(1);
    cancel_ = textButton(QStringLiteral("Cancel"), brandFont(13), CVText::secondaryStyle());
    connect(cancel_, &CVButton::clicked, this, [this] { closeSheet(); });
    buttonRow->addWidget(cancel_);
    primary_ = new CVButton(glass::glassProminentButtonStyle(), u'&' + primaryTitle());
    primary_->setFont(brandFont(13, FontWeight::Semibold));
    connect(primary_, &CVButton::clicked, this, [this] { save(); });
    buttonRow->addWidget(primary_);
    sheet->addWidget(buttons);

    // Limiting comes first so that the counter and the button are worked out from the shortened
    // text. This has to be connected before the starting text goes in below, or that text would
    // not be cut.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        limitContent();
        syncDerived();
    });
    // Coming on screen: the starting values; putting the text in counts as a change.
    toggle_->setOn(config_.initialEnabled);
    setContent(config_.initialContent);
    editor_->moveCursor(QTextCursor::Start);
    // During textChanged `placedShown_` was still unset, so the counter was based on the editor's
    // version of the text. This pass uses the settled content().
    syncDerived();
}

void MemoryEditorSheet::applyEditorColors() {
    QPalette palette = editor_->palette();
    const ColorScheme scheme = theme::currentScheme();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme::primary(scheme));
    palette.setColor(QPalette::PlaceholderText, theme::withOpacity(theme::secondary(scheme), 0.65));
    editor_->setPalette(palette);
}

// A layout without height-for-width answers -1, and then its ordinary hint gives the height.
// Wrapped text needs the height asked for at the fixed width.
QSize MemoryEditorSheet::sizeHint() const {
    const int w = minimumWidth();  // fixed: the sheet and its shadow
    return {w, layout()->heightForWidth(w) > 0 ? layout()->heightForWidth(w) : layout()->sizeHint().height()};
}

QString MemoryEditorSheet::editorText() const {
    // The document's own characters: a no-break space or a line separator
    // stays what it is (plain-text export would turn them into a space and a
    // line feed); only the breaks between paragraphs become line feeds.
    QString text = editor_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

QString MemoryEditorSheet::content() const {
    // Text put in and not touched since comes back exactly as it was given,
    // including what the editor cannot show apart (a carriage return before
    // a line feed).
    const QString shown = editorText();
    // An unset `placedShown_` equals no string, not even an empty one, so the editor's text is
    // returned then. With "a\r\nb" put in, the editor shows "a\nb" and the original comes back;
    // after typing "c" at the end the result is "a\nbc".
    return shown == placedShown_ ? placed_ : shown;
}

void MemoryEditorSheet::setContent(const QString& text) {
    placed_ = text;
    placedShown_.reset();
    // Putting the text in counts as a change: the limit may put a shorter
    // text in meanwhile, which then is the one placed.
    editor_->setPlainText(text);
    // Suppose 1005 characters arrive with a limit of 1000. setPlainText triggers limitContent,
    // whose inner setContent stores the 1000-character text and its shown form; back here
    // `placed_` differs from `text`, so the outer call leaves both alone.
    if (placed_ == text && !placedShown_) placedShown_ = editorText();
    editor_->moveCursor(QTextCursor::End);
}

bool MemoryEditorSheet::switchValue() const { return toggle_->isOn(); }
void MemoryEditorSheet::setSwitchValue(bool on) { toggle_->setOn(on); }

bool MemoryEditorSheet::canSave() const { return !content().trimmed().isEmpty(); }

// Counts the untrimmed text: "Hi " shows as 3, although save() hands over "Hi".
QString MemoryEditorSheet::counterText() const {
    return QStringLiteral("%1/%2").arg(TextClusters::count(content())).arg(config_.maxChars);
}

// The prefix test is case-sensitive, so "Edit memory" gives "Save" and "edit memory" gives "Add";
// rewording a title can therefore change the button.
QString MemoryEditorSheet::primaryTitle() const {
    return config_.title.startsWith(QStringLiteral("Edit")) ? QStringLiteral("Save") : QStringLiteral("Add");
}

MemorySuggestionChip* MemoryEditorSheet::chip(const QString& suggestionId) const {
    for (auto* chip : chips_)
        if (chip->objectName() == suggestionId) return chip;
    return nullptr;
}

void MemoryEditorSheet::closeSheet() {
    if (config_.onDismiss)
        config_.onDismiss();
    else if (auto* top = window())
        top->close();
}

// Checks canSave() again because callers can reach this without the button, whose disabled state
// only guards clicks. The callback runs before closing, while the editor and the switch can still
// be read.
void MemoryEditorSheet::save() {
    if (!canSave()) return;
    if (config_.onSave) config_.onSave(content().trimmed(), switchValue());
    closeSheet();
}

void MemoryEditorSheet::runThenDismiss(const std::function<void()>& action) {
    if (action) action();
    closeSheet();
}

// Whether the suggestion is on is decided by `selected_`, not by searching the text. If the user
// has rewritten the inserted words, switching off finds nothing to replace, and the chip is still
// released. An unknown id changes nothing.
void MemoryEditorSheet::toggleSuggestion(const QString& suggestionId) {
    const auto& all = MemoryQuickSuggestion::all();
    const auto found = std::find_if(all.begin(), all.end(), [&](const auto& s) { return s.id == suggestionId; });
    if (found == all.end()) return;
    QString text = content();
    if (selected_.contains(suggestionId)) {
        selected_.remove(suggestionId);
        text.replace(found->instruction, QString());
        // Taking out a line can leave a gap: "A\n\nNever use em-dashes.\nB" becomes "A\n\n\nB",
        // and this brings it back to one empty line.
        text.replace(QStringLiteral("\n\n\n"), QStringLiteral("\n\n"));
        text = text.trimmed();
    } else {
        selected_.insert(suggestionId);
        const QString base = text.trimmed();
        // For example, "Be brief. " becomes "Be brief.\nNever use em-dashes."; an empty editor
        // gets the instruction alone, with no leading line feed.
        text = base.isEmpty() ? found->instruction : base + u'\n' + found->instruction;
        text = TextClusters::left(text, config_.maxChars);
    }
    setContent(text);
    syncDerived();
}

// Cutting the text calls setContent, which fires textChanged and comes back here; `limiting_`
// makes that inner call return at once.
void MemoryEditorSheet::limitContent() {
    if (limiting_) return;
    const QString text = content();
    // Testing against one more than the limit lets a text of exactly `maxChars` through: with
    // 1000, a text of 1000 stays and one of 1001 is cut.
    if (TextClusters::isShorterThan(text, config_.maxChars + 1)) return;
    limiting_ = true;
    setContent(TextClusters::left(text, config_.maxChars));
    limiting_ = false;
}

// Derives the counter, the button state and the chips from content() and `selected_` without
// touching the text, so it can be called repeatedly and sets off no textChanged.
void MemoryEditorSheet::syncDerived() {
    counter_->setText(counterText());
    primary_->setEnabled(canSave());
    for (auto* chip : chips_) chip->setSelected(selected_.contains(chip->objectName()));
}

}  // namespace corvane
