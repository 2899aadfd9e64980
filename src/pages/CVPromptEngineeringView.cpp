/*
 * Builds a settings page from cards and keeps its controls matched to two sources: the account
 * store, and the shortcut and smart-context preferences on this machine. The constructor lays out
 * every control first, then subscribes to the store and runs syncFromStore and syncShortcut once,
 * since both write to widgets the builders must already have made. A tap on an option only starts
 * a store change; the visible selection moves when a store signal leads back to syncFromStore.
 * Shortcut changes stay inside the page: recording_, shortcutError_ and binding_ are set first and
 * syncShortcut then redraws from them.
 */
#include "pages/CVPromptEngineeringView.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "account/AccountStore.h"
#include "capture/BrowserContext.h"
#include "capture/HotkeyRecorder.h"
#include "capture/DesktopHotkey.h"
#include "capture/MainHotkeyAccess.h"
#include "core/Task.h"
#include "core/UserDefaults.h"
#include "design/ClearScrollArea.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVCardStyle.h"
#include "design/CVHairline.h"
#include "design/CVKeyCap.h"
#include "design/CVSpinner.h"
#include "design/CVText.h"
#include "pages/SelectableText.h"
#include "design/CVToggle.h"
#include "design/CVViewHeader.h"
#include "design/Theme.h"
#include "pages/PromptOption.h"
#include "design/AccessibleRoles.h"

namespace corvane {
namespace {

// The two lines of one option button. Both strings are empty when the lookups below meet a value
// outside their cases.
struct OptionText {
    QString title;
    QString caption;
};

OptionText styleText(OutputStyle style) {
    switch (style) {
    case OutputStyle::terse: return {QStringLiteral("Terse"), QStringLiteral("Short, focused improvements")};
    case OutputStyle::standard: return {QStringLiteral("Standard"), QStringLiteral("Balanced default")};
    case OutputStyle::detailed:
        return {QStringLiteral("Detailed"), QStringLiteral("Adds reasoning and expanded success criteria")};
    }
    return {};
}

// The titles are for display only. Clicks pass the tier itself on, so changing a title here leaves
// the stored choice alone.
OptionText tierText(ModelTier tier) {
    switch (tier) {
    case ModelTier::fast:
        return {QStringLiteral("Haiku"), QStringLiteral("Fastest. Best for quick touch-ups and everyday rewrites.")};
    case ModelTier::balanced:
        return {QStringLiteral("Sonnet"), QStringLiteral("Smarter structure. The best default for most prompts.")};
    case ModelTier::great:
        return {QStringLiteral("Opus"), QStringLiteral("Highest quality. For critical, nuanced, or long selections.")};
    }
    return {};
}

// Returns a function of the scheme rather than a finished colour, so the red can be worked out for
// whichever scheme the label is drawn in.
CVText::ColorRole failureRed() {
    return [](ColorScheme scheme) { return theme::withOpacity(theme::systemRed(scheme), 0.9); };
}

// Makes a label whose height may depend on its width unless it is limited to exactly one line. The
// default of 0 therefore counts as wrapping text, and the layout asks such a label how tall it is
// at the width it gets. The label has no parent until a layout adds it.
CVText* text(const QString& value, const QFont& font, CVText::ColorRole role = CVText::primaryStyle(), int maxLines = 0) {
    auto* label = new CVText(value);
    label->setFont(font);
    label->setColorRole(std::move(role));
    label->setMaxLines(maxLines);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(maxLines != 1);
    label->setSizePolicy(policy);
    return label;
}

// With an owner the layout is installed on that widget at once. Without one it belongs to nobody
// until the caller adds it to another layout. Margins are zeroed here, so a caller that wants its
// own must set them after this call.
QVBoxLayout* column(int spacing, QWidget* owner = nullptr) {
    auto* layout = owner ? new QVBoxLayout(owner) : new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(int spacing, QWidget* owner = nullptr) {
    auto* layout = owner ? new QHBoxLayout(owner) : new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A title over a wrapping subtitle, at most 360 wide.
QWidget* rowLabel(const QString& title, const QString& subtitle) {
    auto* block = new QWidget;
    auto* layout = column(4, block);
    layout->addWidget(text(title, brandFont(13.5, FontWeight::Semibold), CVText::primaryStyle(), 1));
    layout->addWidget(text(subtitle, brandFont(12), CVText::secondaryStyle()));
    block->setMaximumWidth(360);
    block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return block;
}

// Only the title is marked as a heading for assistive technology, which lets a screen reader move
// from card to card; the subtitle stays plain text.
QWidget* cardHeading(const QString& title, const QString& subtitle) {
    auto* block = new QWidget;
    auto* layout = column(3, block);
    layout->addWidget(accessibility::heading(text(title, brandFont(14, FontWeight::Semibold), CVText::primaryStyle(), 1)));
    layout->addWidget(text(subtitle, brandFont(12), CVText::secondaryStyle()));
    return block;
}

// A row of the cards: label block, a spacer of at least 12 and the control.
QWidget* settingRow(QWidget* label, QWidget* control) {
    auto* rowWidget = new QWidget;
    auto* layout = row(20, rowWidget);
    // Replaces the zero margins that row() has just set. For the shortcut row syncShortcut changes
    // the bottom 13 again while an error shows, so the two places must agree on the resting value.
    layout->setContentsMargins(0, 13, 0, 13);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return rowWidget;
}

// Callers fill the card through contentLayout(). Spacing is 0 because the setting rows and option
// blocks bring their own vertical padding and hairlines sit directly between them; the note card
// raises it to 8 for its two plain texts.
CVCardStyle* card() {
    auto* surface = new CVCardStyle(16, 14);
    surface->contentLayout()->setSpacing(0);
    // The content fills the card. Aligned to the top, a layout takes no more
    // than its size hint, which can fall short of what wrapped text needs at
    // the card's width (with the shortcut's error showing, by a pixel).
    surface->contentLayout()->setAlignment(Qt::Alignment());
    return surface;
}

}  // namespace

// Shown in the error line when a captured shortcut meets an empty MainHotkeyAccess::rebind, so
// nothing could even try to register it.
const QString CVPromptEngineeringView::delegateUnavailableText =
    QStringLiteral("Couldn't re-register: app delegate not available.");

// The store is held through a QPointer, which turns null if the store is destroyed first, and each
// use checks it. The preferences are held by reference and must outlive the page. The shortcut is
// loaded here once; after that binding_ changes only in applyCapturedShortcut. The probe defaults
// to the browser permission dialog and stays replaceable through setPermissionProbe.
CVPromptEngineeringView::CVPromptEngineeringView(AccountStore& account, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent),
      account_(&account),
      defaults_(defaults),
      probe_([] { return BrowserContext::primePermissionDialog(); }),
      binding_(HotkeyBinding::load()) {
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* outer = row(0, page);
    auto* columnWidget = new QWidget;
    // Limits the line length on wide windows: the column stops growing at 1000 while the page
    // around it keeps filling the view.
    columnWidget->setMaximumWidth(1000);
    outer->addWidget(columnWidget, 1, Qt::AlignTop);
    outer->setContentsMargins(28, 22, 28, 32);

    auto* main = column(18, columnWidget);
    auto* header = new CVViewHeader(QStringLiteral("Prompt"),
                                    QStringLiteral("Tune how Quillory rewrites. Applies to every prompt you sharpen."));
    header->setContentsMargins(0, 0, 0, 2);
    main->addWidget(header);

    auto* rewrite = new QWidget;
    auto* rewriteLayout = column(14, rewrite);
    rewriteLayout->addWidget(cardHeading(QStringLiteral("How Quillory rewrites for you"),
                                         QStringLiteral("Pick how much structure it adds to every rewrite.")));
    rewriteLayout->addWidget(buildRewriteCard());
    main->addWidget(rewrite);

    auto* privacy = new QWidget;
    auto* privacyLayout = column(14, privacy);
    privacyLayout->addWidget(cardHeading(QStringLiteral("Privacy controls"),
                                         QStringLiteral("Nothing leaves your computer except the rewrite request itself.")));
    privacyLayout->addWidget(buildPrivacyCard());
    main->addWidget(privacy);

    auto* note = card();
    note->contentLayout()->setSpacing(8);
    QFont noteTitle = brandFont(11, FontWeight::Semibold);
    noteTitle.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    note->contentLayout()->addWidget(text(QStringLiteral("STANDING PREFERENCES"), noteTitle, CVText::secondaryStyle(), 1));
    note->contentLayout()->addWidget(
        text(QStringLiteral("Tone, language, and formatting rules live in Memories \u2014 synced to your account and "
                            "applied on every rewrite."),
             brandFont(12.5), CVText::secondaryStyle()));
    main->addWidget(note);

    // Starts empty and takes the store's error in syncFromStore. It sits below the cards because
    // it covers changes from any of the store-backed controls, while shortcut failures have their
    // own line inside the shortcut row.
    inlineErrorText_ = text(QString(), brandFont(12), failureRed());
    inlineErrorText_->setAnnounced(true);
    main->addWidget(inlineErrorText_);
    main->addStretch(1);

    auto* scroll = clearScrollArea(Qt::ScrollBarAlwaysOff);
    setClearContent(scroll, page);
    column(0, this)->addWidget(scroll);

    // All five signals lead to the same full refresh. It reads every value again, so neither the
    // order in which they arrive nor a signal too many matters.
    connect(&account, &AccountStore::outputStyleChanged, this, &CVPromptEngineeringView::syncFromStore);
    connect(&account, &AccountStore::modelTierChanged, this, &CVPromptEngineeringView::syncFromStore);
    connect(&account, &AccountStore::historyEnabledChanged, this, &CVPromptEngineeringView::syncFromStore);
    connect(&account, &AccountStore::isSavingChanged, this, &CVPromptEngineeringView::syncFromStore);
    connect(&account, &AccountStore::inlineErrorChanged, this, &CVPromptEngineeringView::syncFromStore);
    // Signals report later changes only, so the values the store already holds are read once by
    // hand.
    syncFromStore();
    syncShortcut();
}

// Stacks the row, an error box and a desktop note in one block. The error and the note start empty
// and hidden; syncShortcut fills and shows them, and also creates the key caps, so the block is
// incomplete until it has run.
QWidget* CVPromptEngineeringView::buildShortcutRow() {
    auto* block = new QWidget;
    auto* layout = column(0, block);

    // The control: key caps with "Change", or the recorder while recording.
    auto* control = new QWidget;
    auto* controlLayout = row(0, control);
    // The caps line and the recorder share one place in the row, and syncShortcut shows one of
    // them at a time. The caps have a nested layout of their own so they can be thrown away and
    // rebuilt without touching the Change button beside them.
    capsControl_ = new QWidget;
    auto* capsLine = row(8, capsControl_);
    capsRow_ = row(4);
    capsLine->addLayout(capsRow_);
    // The ampersand makes H the button's mnemonic and is not drawn as a character.
    changeButton_ = new CVButton(CVLinkButtonStyle{}, QStringLiteral("C&hange"));
    changeButton_->setFont(brandFont(12, FontWeight::Semibold));
    changeButton_->setForeground([](ColorScheme scheme) { return theme::accent(scheme); });
    connect(changeButton_, &CVButton::clicked, this, [this] { startRecording(); });
    capsLine->addWidget(changeButton_);
    controlLayout->addWidget(capsControl_);

    // Recording ends in one of two ways: a captured combination goes to applyCapturedShortcut, and
    // the cancelled signal goes to cancelRecording. Both clear recording_, which brings the key
    // caps back.
    recorder_ = new HotkeyRecorder([this](quint16 keyCode, quint32 modifiers) { applyCapturedShortcut(keyCode, modifiers); });
    recorder_->setFixedSize(160, 32);
    connect(recorder_, &HotkeyRecorder::cancelled, this, &CVPromptEngineeringView::cancelRecording);
    recorder_->hide();
    controlLayout->addWidget(recorder_);

    shortcutRow_ = settingRow(rowLabel(QStringLiteral("Shortcut"),
                                       QStringLiteral("Hold the keys to fire Quillory on your selection.")),
                              control);
    layout->addWidget(shortcutRow_);

    shortcutErrorText_ = text(QString(), brandFont(11.5), failureRed());
    shortcutErrorText_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    shortcutErrorText_->setContentsMargins(0, 0, 0, 0);
    // The 12 below the error belongs to this wrapper, so hiding the wrapper removes the gap along
    // with the text. syncShortcut reaches it as the label's parentWidget(), so the label has to
    // stay a direct child of the box.
    auto* errorBox = new QWidget;
    auto* errorLayout = column(0, errorBox);
    errorLayout->setContentsMargins(0, 0, 0, 12);
    errorLayout->addWidget(shortcutErrorText_);
    layout->addWidget(errorBox);
    errorBox->setVisible(false);
    errorBox->setObjectName(QStringLiteral("shortcutErrorBox"));

    // On a Wayland session the desktop holds the shortcut: what it does with
    // it, or the line the user adds (selectable, to copy).
    auto* desktopNote = new pages::SelectableText(QString(), brandFont(12), CVText::secondaryStyle());
    // syncShortcut finds the note by this name, as no member points to it. Changing the name here
    // alone would leave the note hidden for good.
    desktopNote->setObjectName(QStringLiteral("desktopShortcutNote"));
    desktopNote->setContentsMargins(0, 0, 0, 12);
    desktopNote->setVisible(false);
    layout->addWidget(desktopNote);
    return block;
}

QWidget* CVPromptEngineeringView::buildRewriteCard() {
    auto* surface = card();
    auto* layout = surface->contentLayout();
    layout->addWidget(buildShortcutRow());
    layout->addWidget(new CVHairline);

    // Wraps a title, a subtitle and a line of options into one accessible group named after the
    // title, so that a screen reader can say which setting an option belongs to. Each option gets
    // stretch 1, which shares out the line's width between them.
    auto optionBlock = [](const QString& title, const QString& subtitle, const QList<PromptOption*>& options) {
        auto* block = new QWidget;
        accessibility::setRole(block, QAccessible::Grouping);
        block->setAccessibleName(title);
        auto* blockLayout = column(12, block);
        blockLayout->setContentsMargins(0, 14, 0, 14);
        // In a row of its own: a column asks its items for their height at
        // the column's whole width, past the label's 360, and would keep the
        // block a line short when the subtitle wraps only at 360.
        auto* labelLine = row(0);
        labelLine->addWidget(rowLabel(title, subtitle));
        labelLine->addStretch(1);
        blockLayout->addLayout(labelLine);
        auto* line = row(10);
        for (auto* option : options) line->addWidget(option, 1);
        blockLayout->addLayout(line);
        return block;
    };

    // The buttons are appended in allCases order, and outputStyleOption later uses the enum value
    // as the list index. Creating them in another order would light up the wrong button. The tier
    // loop below follows the same rule for modelOption.
    for (OutputStyle::Value style : OutputStyle::allCases) {
        const auto words = styleText(style);
        auto* option = new PromptOption(words.title, words.caption, 62);
        // The style is captured by value, so each button keeps its own case after the loop
        // variable has moved on.
        connect(option, &PromptOption::clicked, this, [this, style] { selectOutputStyle(style); });
        styleOptions_ << option;
    }
    for (ModelTier::Value tier : ModelTier::allCases) {
        const auto words = tierText(tier);
        auto* option = new PromptOption(words.title, words.caption, 78);
        connect(option, &PromptOption::clicked, this, [this, tier] { selectModel(tier); });
        modelOptions_ << option;
    }
    layout->addWidget(optionBlock(QStringLiteral("Output style"),
                                  QStringLiteral("How much structure Quillory adds to every rewrite."), styleOptions_));
    layout->addWidget(new CVHairline);
    layout->addWidget(optionBlock(QStringLiteral("Model"),
                                  QStringLiteral("Which AI rewrites your selection. Trade speed for depth when it matters."),
                                  modelOptions_));
    return surface;
}

QWidget* CVPromptEngineeringView::buildPrivacyCard() {
    auto* surface = card();
    auto* layout = surface->contentLayout();

    smartToggle_ = new CVToggle;
    // The stored value is set before clicked is connected, so building the page can neither write
    // the preference nor start the permission probe.
    smartToggle_->setOn(smartContext());
    smartToggle_->setAccessibleName(QStringLiteral("Smart context"));
    connect(smartToggle_, &CVToggle::clicked, this, [this](bool on) { setSmartContext(on); });
    auto* smartLabel = rowLabel(QStringLiteral("Smart context"),
                                QStringLiteral("Reads the active browser tab's URL so the rewrite fits where you're "
                                               "working. Off by default."));
    // Chromium-based browsers keep their pages off the accessibility bus
    // unless started with this switch; desktop accessibility alone does not
    // bring them there, so nothing can be asked of them.
    smartNote_ = text(QStringLiteral("Chromium-based browsers share the tab's address only when started with "
                                     "--force-renderer-accessibility; otherwise none is sent for them."),
                      brandFont(12), CVText::secondaryStyle());
    smartNote_->setVisible(smartContext());
    // Added to the label block's own layout, the note wraps at the same 360 limit and keeps the
    // same gap of 4 as the subtitle above it.
    smartLabel->layout()->addWidget(smartNote_);
    layout->addWidget(settingRow(smartLabel, smartToggle_));
    layout->addWidget(new CVHairline);

    auto* historyControl = new QWidget;
    auto* historyLayout = row(0, historyControl);
    // The spinner stands in for the switch while the store does not yet know the history setting.
    // Showing the switch early would display an on or off that nobody has confirmed. syncFromStore
    // swaps the two.
    historyChecking_ = new QWidget;
    auto* checking = row(8, historyChecking_);
    checking->addWidget(new CVSpinner(CVSpinner::small()), 0, Qt::AlignVCenter);
    checking->addWidget(text(QStringLiteral("Checking\u2026"), brandFont(12), CVText::secondaryStyle(), 1), 0,
                        Qt::AlignVCenter);
    historyLayout->addWidget(historyChecking_);
    historyToggle_ = new CVToggle;
    historyToggle_->setAccessibleName(QStringLiteral("Save rewrite history"));
    connect(historyToggle_, &CVToggle::clicked, this, [this](bool on) { setHistoryEnabled(on); });
    historyLayout->addWidget(historyToggle_);
    layout->addWidget(settingRow(
        rowLabel(QStringLiteral("Save rewrite history"),
                 QStringLiteral("Encrypts and stores each rewrite for 30 days so you can replay it.")),
        historyControl));
    return surface;
}

void CVPromptEngineeringView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the page is shown; the store refreshes at most once per session.
    QPointer<AccountStore> store = account_;
    // The store pointer is copied into the task and tested inside it, because the store may be
    // gone by the time the body runs.
    startTask(this, [store]() -> QCoro::Task<> {
        if (store) co_await store->refreshIfNeeded();
    });
}

void CVPromptEngineeringView::setPermissionProbe(std::function<bool()> probe) { probe_ = std::move(probe); }

// A preference that was never written reads as false, which keeps the feature off until the user
// turns it on.
bool CVPromptEngineeringView::smartContext() const {
    return defaults_.boolValue(QString::fromLatin1(smartContextKey), false);
}

QStringList CVPromptEngineeringView::shortcutKeyCaps() const { return binding_.keyCaps(); }

void CVPromptEngineeringView::startRecording() {
    // Clearing the old error also empties its label in syncShortcut. If the next attempt fails
    // with the same message, the text counts as new and is announced again.
    shortcutError_.reset();
    recording_ = true;
    syncShortcut();
}

void CVPromptEngineeringView::cancelRecording() {
    // After a capture recording_ is already false, so a late cancelled signal ends here and does
    // not pull the focus back to the Change button.
    if (!recording_) return;
    recording_ = false;
    syncShortcut();
    // Back on the control that started it.
    changeButton_->setFocus(Qt::OtherFocusReason);
}

// Recording ends whatever the outcome. When registration returns an error, nothing is saved and
// binding_ keeps the old combination, so the caps show the shortcut as it was with the reason
// below. On success the new binding is saved, then taken over for display.
void CVPromptEngineeringView::applyCapturedShortcut(quint16 keyCode, quint32 modifiers) {
    recording_ = false;
    const HotkeyBinding candidate{quint32(keyCode), modifiers};
    if (!MainHotkeyAccess::rebind) {
        shortcutError_ = delegateUnavailableText;
    } else {
        // The system registration first; the preferences only once it took.
        shortcutError_ = MainHotkeyAccess::rebindTo(candidate);
        if (!shortcutError_) HotkeyBinding::save(candidate);
    }
    if (!shortcutError_) binding_ = candidate;
    syncShortcut();
}

// Returns before the store has finished. The buttons are not touched here; they follow once the
// store signals a change of style or of saving state.
void CVPromptEngineeringView::selectOutputStyle(OutputStyle style) {
    QPointer<AccountStore> store = account_;
    startTask([store, style]() -> QCoro::Task<> {
        if (store) co_await store->setOutputStyle(style);
    });
}

void CVPromptEngineeringView::selectModel(ModelTier tier) {
    QPointer<AccountStore> store = account_;
    startTask([store, tier]() -> QCoro::Task<> {
        if (store) co_await store->setModelTier(tier);
    });
}

void CVPromptEngineeringView::setHistoryEnabled(bool enabled) {
    QPointer<AccountStore> store = account_;
    // The page can be destroyed while the store is working, so the task holds it weakly and tests
    // the pointer after the await.
    QPointer<CVPromptEngineeringView> self(this);
    startTask([store, self, enabled]() -> QCoro::Task<> {
        if (store) co_await store->setHistoryEnabled(enabled);
        // The switch shows the store's value, also when the store refused.
        if (self) self->syncFromStore();
    });
}

void CVPromptEngineeringView::setSmartContext(bool enabled) {
    // Read before the write below; afterwards it would equal the new value and the probe could
    // never run. Off to on runs the probe, while on to on and on to off do not.
    const bool before = smartContext();
    defaults_.setBool(QString::fromLatin1(smartContextKey), enabled);
    // A click on the switch arrives with it already moved, but a direct call of this method does
    // not, so the switch is corrected only where it differs.
    if (smartToggle_->isOn() != enabled) smartToggle_->setOn(enabled);
    smartNote_->setVisible(enabled);
    if (enabled && !before && probe_) probe_();
}

PromptOption* CVPromptEngineeringView::outputStyleOption(OutputStyle style) const {
    // The enum value serves as the index, so the cases must count up from 0 in allCases order. An
    // index outside the list gives a null pointer.
    return styleOptions_.value(int(OutputStyle::Value(style)));
}

PromptOption* CVPromptEngineeringView::modelOption(ModelTier tier) const {
    return modelOptions_.value(int(ModelTier::Value(tier)));
}

// Reads the caps from the layout, so the result has the order on screen. The pointers last only
// until the next syncShortcut, which deletes every cap and makes new ones.
QList<CVKeyCap*> CVPromptEngineeringView::keyCapWidgets() const {
    QList<CVKeyCap*> caps;
    for (int i = 0; i < capsRow_->count(); ++i)
        if (auto* cap = qobject_cast<CVKeyCap*>(capsRow_->itemAt(i)->widget())) caps << cap;
    return caps;
}

// Copies the store's state into the controls and never writes back. A value the store does not
// have yet leaves its options unselected and disabled, and a running save disables the options and
// the history switch until it ends.
void CVPromptEngineeringView::syncFromStore() {
    if (!account_) return;
    const auto style = account_->outputStyle();
    const auto tier = account_->modelTier();
    const bool saving = account_->isSaving();
    for (OutputStyle::Value value : OutputStyle::allCases) {
        auto* option = outputStyleOption(value);
        option->setSelected(style && *style == value);
        option->setEnabled(style && !saving);
    }
    for (ModelTier::Value value : ModelTier::allCases) {
        auto* option = modelOption(value);
        const bool selected = tier && *tier == value;
        const bool disabled = !tier || saving;
        option->setSelected(selected);
        option->setEnabled(!disabled);
        // The chosen tier keeps its full look while disabled. With balanced stored and a save
        // running, fast and great are dimmed and balanced is not; with no tier known, all of them
        // are dimmed.
        option->setDimmed(disabled && !selected);
    }

    const auto history = account_->historyEnabled();
    historyChecking_->setVisible(!history);
    historyToggle_->setVisible(bool(history));
    // The switch is set only when it differs, so a refresh caused by some other value leaves it
    // alone.
    if (history && historyToggle_->isOn() != *history) historyToggle_->setOn(*history);
    historyToggle_->setEnabled(!saving);

    const auto error = account_->inlineError();
    inlineErrorText_->setText(error.value_or(QString()));
    inlineErrorText_->setVisible(bool(error));
}

void CVPromptEngineeringView::syncShortcut() {
    // takeAt hands over the layout item but not the widget inside it, so both are deleted. Each
    // pass shortens the layout by one, which ends the loop.
    while (capsRow_->count() > 0) {
        auto* item = capsRow_->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (const QString& label : shortcutKeyCaps()) capsRow_->addWidget(new CVKeyCap(label));
    // The caps line is made visible before the focus moves, since a button inside a hidden parent
    // cannot take the focus at once. The recorder is likewise shown before it is focused.
    capsControl_->setVisible(!recording_);
    // Back on the control that started it before the recorder hides, or Qt
    // hands the focus to whatever follows it.
    if (!recording_ && window()->focusWidget() == recorder_) changeButton_->setFocus(Qt::OtherFocusReason);
    recorder_->setVisible(recording_);
    if (recording_) recorder_->setFocus(Qt::OtherFocusReason);
    // Compared with the text still on screen, so this has to come before setText. A repeated sync
    // with the same error stays silent instead of being read out again.
    if (shortcutError_ && shortcutErrorText_->text() != *shortcutError_)
        accessibility::announce(shortcutErrorText_, *shortcutError_);
    shortcutErrorText_->setText(shortcutError_.value_or(QString()));
    shortcutErrorText_->parentWidget()->setVisible(bool(shortcutError_));
    if (auto* desktopNote = findChild<QLabel*>(QStringLiteral("desktopShortcutNote"))) {
        // Asked for on each sync rather than once, so the note is read again after a shortcut
        // change. Without a note the label is hidden and its bottom margin of 12 goes with it.
        const auto note = DesktopHotkey::currentNote();
        desktopNote->setText(note.value_or(QString()));
        desktopNote->setVisible(note.has_value());
    }
    // The error sits 6 closer to the row than the row's own padding.
    shortcutRow_->layout()->setContentsMargins(0, 13, 0, shortcutError_ ? 7 : 13);
}

}  // namespace corvane
