/*
 * Builds the home page as one scrolling column of three blocks: the shortcut hero, a suggestion
 * card and the setup health rows. The widgets are created once in the constructor, several of them
 * blank, and refresh() then writes their texts, symbols and colours from the current state. State
 * is read afresh from the session, the memories store, the history model and the main hotkey, and
 * a change signal from any of them leads back to refresh(). Clicks on the card and the health rows
 * also ask for the state again, so they follow what is true at that moment. The build methods must
 * run before the first refresh(), which uses their widgets without null checks.
 */
#include "pages/CVHomeView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include "account/AuthClient.h"
#include "capture/MainHotkeyAccess.h"
#include "core/AppBus.h"
#include "data/HistoryViewModel.h"
#include "data/MemoriesStore.h"
#include "design/AccessibleRoles.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/FocusRing.h"
#include "design/CVCardStyle.h"
#include "design/CVKeyCap.h"
#include "design/CVText.h"
#include "design/CVViewHeader.h"
#include "design/EmailNames.h"
#include "pages/CopyFeedback.h"
#include "pages/Divider.h"
#include "pages/PageColumn.h"
#include "pages/RoundedPanel.h"
#include "design/SymbolView.h"

namespace corvane {

using namespace Qt::StringLiterals;
using namespace pages;

// This is the text that goes to the clipboard. The page offers a button to copy it but does not
// display it.
const QString CVHomeView::sampleText = u"Create me a resume that lands me a job as a product manager please"_s;

namespace {

// Takes the scheme as an argument instead of looking it up, so the panel colour functions below
// can call it with whichever scheme they are given.
QColor accentAt(ColorScheme scheme, qreal opacity) { return theme::withOpacity(theme::accent(scheme), opacity); }

// A role is a function of the scheme, not a fixed colour. A widget that holds one can work out the
// right accent again when it is given another scheme.
CVText::ColorRole accentRole() {
    return [](ColorScheme s) { return theme::accent(s); };
}

// The label belongs to its parent widget in the usual Qt way, so callers may keep the plain
// pointer but must not delete it.
CVText* text(const QString& value, const QFont& font, CVText::ColorRole role, QWidget* parent) {
    auto* label = new CVText(value, parent);
    label->setFont(font);
    label->setColorRole(std::move(role));
    return label;
}

// Works on its own copy, so the caller's font stays as it was. Absolute spacing is a distance
// added between letters rather than a percentage, and a negative value such as -0.7 pulls them
// closer together.
QFont tracked(QFont font, qreal tracking) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

}  // namespace

// The history model, the session client and the memories store are held by reference and must
// outlive this page. The binding is a copy that nothing here replaces, so the key caps and the
// shortcut text stay as they were at construction. The four callbacks may be empty, because the
// click handlers test them before calling.
CVHomeView::CVHomeView(HistoryViewModel& history, AuthClient& auth, Action goMemories, Action goPromptEngineering,
                       Action goHistory, Action goPromptEngineeringForHistory, HotkeyBinding binding,
                       MemoriesStore& memories, QWidget* parent)
    : QWidget(parent),
      history_(history),
      auth_(auth),
      goMemories_(std::move(goMemories)),
      goPromptEngineering_(std::move(goPromptEngineering)),
      goHistory_(std::move(goHistory)),
      goPromptEngineeringForHistory_(std::move(goPromptEngineeringForHistory)),
      binding_(binding),
      memories_(memories),
      copied_(new CopyFeedback(copiedSeconds, this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    page_ = new PageColumn(20, this);
    outer->addWidget(page_);
    QWidget* column = page_->columnWidget();

    header_ = new CVViewHeader(welcomeTitle(), u"Shortcut readiness, personalization, and your next useful action."_s,
                               nullptr, column);
    page_->column()->addWidget(header_);
    // Each build method appends its block to the same column, so the order of these calls is the
    // order on the page from top to bottom.
    buildHero(column);
    buildRecommendation(column);
    buildHealth(column);

    // The signals share one slot that takes no arguments. refresh() rewrites the page from current
    // state, so it does not matter which signal came or how many arrive in a row.
    connect(copied_, &CopyFeedback::changed, this, &CVHomeView::refresh);
    connect(&auth_, &AuthClient::sessionChanged, this, &CVHomeView::refresh);
    connect(&history_, &HistoryViewModel::historyEnabledChanged, this, &CVHomeView::refresh);
    connect(&memories_, &MemoriesStore::isLoadingChanged, this, &CVHomeView::refresh);
    connect(&memories_, &MemoriesStore::customChanged, this, &CVHomeView::refresh);
    connect(&AppBus::instance(), &AppBus::mainHotkeyStateChanged, this, &CVHomeView::refresh);
    // Fills the labels that were created blank and decides whether the suggestion card shows at
    // all. It comes last because it needs the widgets of all three blocks.
    refresh();
}

CVHomeView::~CVHomeView() = default;

// Lays out the text and buttons on the left, which take the spare width, and the key cap panel on
// the right, which keeps its own size. The badge and the copy label are kept as members because
// refresh() changes them later.
void CVHomeView::buildHero(QWidget* parent) {
    auto* card = new CVCardStyle(20, 16, parent);
    hero_ = card;
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(22);
    card->contentLayout()->addLayout(row);

    auto* left = new QVBoxLayout;
    left->setSpacing(14);
    auto* block = new QVBoxLayout;
    block->setSpacing(5);
    auto* badge = new QHBoxLayout;
    badge->setSpacing(7);
    badgeIcon_ = new SymbolView(u"bolt.fill"_s, 12, FontWeight::Semibold, accentRole(), card);
    badge->addWidget(badgeIcon_);
    badgeText_ = text(u"Ready in any app"_s, brandFont(12, FontWeight::Semibold), accentRole(), card);
    badge->addWidget(badgeText_);
    badge->addStretch(1);
    block->addLayout(badge);
    block->addWidget(accessibility::heading(
        text(u"Prompt Engineer"_s, tracked(brandFont(27, FontWeight::Bold), -0.7), CVText::primaryStyle(), card)));
    auto* description = text(u"Select rough text, press the shortcut, and Quillory rewrites it into a sharper prompt without "
                              u"pulling you out of your current app."_s,
                              brandFont(13), CVText::secondaryStyle(), card);
    description->setMaxLines(0);
    description->setLineSpacing(3);
    block->addWidget(description);
    left->addLayout(block);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    copyButton_ = new CVButton(CVProminentButtonStyle{}, card);
    // The visible button face is a child panel that fills the button edge to edge. The label sits
    // inside that panel and gets its wording through setLabelTitle().
    auto* copyLayout = new QVBoxLayout(copyButton_);
    copyLayout->setContentsMargins(0, 0, 0, 0);
    auto* pill = new RoundedPanel(9, QMargins(12, 8, 12, 8), [](ColorScheme s) { return theme::accent(s); }, {}, false,
                                  copyButton_);
    copyLabel_ = text(QString(), brandFont(12, FontWeight::Semibold),
                      [](ColorScheme) { return QColor(Qt::white); }, pill);
    pill->contentLayout()->addWidget(copyLabel_);
    copyLayout->addWidget(pill);
    copyButton_->setLabelTitle(copyLabel_, u"&Copy sample text"_s);
    // Qt paints children after their parent, so a focus ring drawn by the button itself would end
    // up under the pill that covers it. The 9 repeats the value given to the pill, so change the
    // two together.
    focusRing::paintAboveChildren(copyButton_, 9);
    connect(copyButton_, &QAbstractButton::clicked, this, &CVHomeView::copySampleText);
    buttons->addWidget(copyButton_, 0, Qt::AlignVCenter);

    customize_ = new CVButton(CVLinkButtonStyle{}, u"Customize &shortcut"_s, card);
    customize_->setSymbol(u"sparkles"_s);
    customize_->setFont(brandFont(12, FontWeight::Semibold));
    customize_->setForeground(accentRole());
    // Calling an empty std::function throws std::bad_function_call, hence the test before the
    // call.
    connect(customize_, &QAbstractButton::clicked, this, [this] {
        if (goPromptEngineering_) goPromptEngineering_();
    });
    buttons->addWidget(customize_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    left->addLayout(buttons);
    row->addLayout(left, 1);
    row->addSpacing(12);

    auto* panel = new RoundedPanel(16, QMargins(18, 16, 18, 16), [](ColorScheme s) { return accentAt(s, 0.10); },
                                   [](ColorScheme s) { return accentAt(s, 0.22); }, false, card);
    // With a fixed policy both ways the panel stays at its size hint, and extra window width goes
    // to the text column, which has the stretch factor.
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    panel->contentLayout()->setSpacing(12);
    auto* capsRow = new QHBoxLayout;
    capsRow->setSpacing(4);
    for (const QString& label : shortcutKeyCaps()) {
        auto* cap = new CVKeyCap(label, panel);
        // Drawn 8 % larger than a plain cap.
        const QSize plain = cap->sizeHint();
        // The plain size has to be measured before this larger font is set. A hint taken
        // afterwards could already reflect the bigger font, and the factor below would then
        // enlarge the cap a second time.
        cap->setFont(scaledBrandFont(12 * 1.08, FontWeight::Medium, FontDesign::Rounded));
        // Rounds to whole pixels, since widget sizes are integers. A plain cap of 24 by 22 gives
        // 25.92 by 23.76 and so becomes 26 by 24.
        cap->setFixedSize(static_cast<int>(std::round(plain.width() * 1.08)),
                          static_cast<int>(std::round(plain.height() * 1.08)));
        caps_ << cap;
        capsRow->addWidget(cap);
    }
    // Equal stretches on both sides keep the caps centred when the caption below is wider than
    // they are.
    auto* capsHolder = new QHBoxLayout;
    capsHolder->addStretch(1);
    capsHolder->addLayout(capsRow);
    capsHolder->addStretch(1);
    panel->contentLayout()->addLayout(capsHolder);
    auto* caption = text(u"Main shortcut"_s, brandFont(11, FontWeight::Medium), CVText::secondaryStyle(), panel);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    panel->contentLayout()->addWidget(caption);
    row->addWidget(panel, 0, Qt::AlignVCenter);

    page_->column()->addWidget(card);
}

// Builds one reusable card with blank icon, title, detail and action label. refresh() fills it
// from recommendation() or hides it, so a change of suggestion creates no new widgets.
void CVHomeView::buildRecommendation(QWidget* parent) {
    recommendation_ = new CVButton(CVProminentButtonStyle{}, parent);
    recommendation_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The card gives up width in a narrow window, its detail line ending in
    // "…", rather than running on under the page's scroll bar.
    recommendation_->setMinimumWidth(1);
    auto* holder = new QVBoxLayout(recommendation_);
    holder->setContentsMargins(0, 0, 0, 0);
    auto* card = new RoundedPanel(12, QMargins(14, 12, 14, 12), [](ColorScheme s) { return accentAt(s, 0.08); },
                                  [](ColorScheme s) { return accentAt(s, 0.20); }, false, recommendation_);
    auto* row = new QHBoxLayout;
    row->setSpacing(13);
    card->contentLayout()->addLayout(row);
    recIcon_ = new SymbolView(QString(), 15, FontWeight::Semibold, accentRole(), card);
    recIcon_->setTile(36, 9, [](ColorScheme s) { return accentAt(s, 0.14); });
    row->addWidget(recIcon_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // heading() hands back the label it was given, so creating the label, marking it as a heading
    // and storing it fit in one expression.
    recTitle_ = accessibility::heading(text({}, brandFont(13.5, FontWeight::Semibold), CVText::primaryStyle(), card));
    recDetail_ = text({}, brandFont(12), CVText::secondaryStyle(), card);
    texts->addWidget(recTitle_);
    texts->addWidget(recDetail_);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    auto* action = new QHBoxLayout;
    action->setSpacing(5);
    recAction_ = text({}, brandFont(12, FontWeight::Semibold), accentRole(), card);
    action->addWidget(recAction_);
    action->addWidget(new SymbolView(u"chevron.right"_s, 10, FontWeight::Bold, accentRole(), card));
    row->addLayout(action);
    holder->addWidget(card);
    // Asks for the recommendation again at click time rather than remembering the one that was
    // drawn. Nothing happens if there is none by then or if its callback is empty.
    connect(recommendation_, &QAbstractButton::clicked, this, [this] {
        if (const auto rec = recommendation(); rec && rec->action) rec->action();
    });
    page_->column()->addWidget(recommendation_);
}

// Creates three blank rows and stores their parts in rows_. A row's position is its only link to
// its content: index 0, 1 and 2 here match the same indexes in setupHealthRows().
void CVHomeView::buildHealth(QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(3);
    heading->addWidget(
        accessibility::heading(text(u"Setup health"_s, brandFont(14, FontWeight::Semibold), CVText::primaryStyle(), section)));
    heading->addWidget(text(u"The pieces that shape every rewrite."_s, brandFont(12), CVText::secondaryStyle(), section));
    stack->addLayout(heading);

    auto* card = new CVCardStyle(6, 12, section);
    card->contentLayout()->setSpacing(0);
    // This count has to follow the number of entries in setupHealthRows(). refresh() stops at the
    // shorter list, so an extra entry would not appear and a missing one would leave a blank row.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) card->contentLayout()->addWidget(new Divider(Qt::Horizontal, Divider::separator(0.35), card));
        auto* button = new CVButton(CVRowButtonStyle{10}, card);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(8, 9, 8, 9);
        row->setSpacing(10);
        // The initializer follows the field order of the struct: button, icon, title, detail,
        // status. The four null pointers are filled in below, before the parts are stored.
        HealthRowParts parts{button, nullptr, nullptr, nullptr, nullptr};
        parts.icon = new SymbolView(QString(), 13, FontWeight::Medium, accentRole(), button);
        // The tile gets no fill yet because its colour depends on whether the row is ok. refresh()
        // sets it.
        parts.icon->setTile(26, 8, {});
        row->addWidget(parts.icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        parts.title = text({}, brandFont(12.5, FontWeight::Semibold), CVText::primaryStyle(), button);
        parts.detail = text({}, brandFont(11.5), CVText::secondaryStyle(), button);
        texts->addWidget(parts.title);
        texts->addWidget(parts.detail);
        row->addLayout(texts, 1);
        parts.status = new SymbolView(QString(), 13, FontWeight::Semibold, accentRole(), button);
        row->addWidget(parts.status, 0, Qt::AlignVCenter);
        // The index is captured by value because the loop variable is gone when a click arrives.
        // The rows are built anew, so the history row leads where the history state at that moment
        // says it should.
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            const auto rows = setupHealthRows();
            if (i < rows.size() && rows[i].tap) rows[i].tap();
        });
        card->contentLayout()->addWidget(button);
        rows_ << parts;
    }
    stack->addWidget(card);
    page_->column()->addWidget(section);
}

// A missing session and a session without an email are passed on the same way, as no value. If no
// name comes back, the greeting drops the comma as well; with the name Ana it reads "Welcome back,
// Ana".
QString CVHomeView::welcomeTitle() const {
    const auto& session = auth_.session();
    const QString name = firstNameFromEmail(session ? session->email : std::nullopt);
    return name.isEmpty() ? u"Welcome back"_s : u"Welcome back, "_s + name;
}

// The checks run in order of priority and the first match wins. With no active memories and
// history off, the card offers memories first, and history gets its turn once at least one memory
// is active. Loading is tested before the count, so a zero seen during a load does not prompt the
// user.
std::optional<CVHomeView::Recommendation> CVHomeView::recommendation() const {
    if (memories_.isLoading()) return std::nullopt;
    if (memories_.activeCount() == 0)
        return Recommendation{u"brain.head.profile"_s, u"Teach Quillory your defaults"_s,
                              u"Add standing instructions so every rewrite matches your tone and intent."_s,
                              u"Add memories"_s, goMemories_};
    // The value is an optional bool, and comparing an empty optional with false gives false.
    // Writing !historyEnabled() instead would also be true for the unknown state and would offer
    // the card too early.
    if (history_.historyEnabled() == false)
        return Recommendation{u"lock"_s, u"Turn on encrypted history"_s,
                              u"Keep a 30-day encrypted log so you can recover and reuse rewrites."_s, u"Open Prompt"_s,
                              goPromptEngineeringForHistory_};
    return std::nullopt;
}

// Loading takes precedence over the count, so a reload shows "Checking..." even when memories were
// counted before. With three active memories the finished text is "3 active".
QString CVHomeView::memoriesStatus() const {
    if (memories_.isLoading()) return u"Checking..."_s;
    const int active = memories_.activeCount();
    if (active == 0) return u"Not set"_s;
    return QString::number(active) + u" active"_s;
}

// Produces the rows in the fixed order shortcut, memories, history, which the widgets rely on. The
// history state is read once, so the detail, the ok flag and the click target of that row agree
// with each other.
QList<CVHomeView::HealthRow> CVHomeView::setupHealthRows() const {
    const std::optional<bool> historyOn = history_.historyEnabled();
    QString historyDetail = u"Checking..."_s;
    // The condition asks whether the state is known, not whether history is on. While it is
    // unknown the text stays "Checking...".
    if (historyOn) historyDetail = *historyOn ? u"On"_s : u"Off"_s;
    // The history row opens the history page only when history is known to be on. Both off and
    // unknown fail the comparison with true and lead to the callback for the history setting
    // instead.
    return {
        {u"keyboard"_s, u"Main shortcut"_s,
         shortcutActive() ? binding_.displayString() : binding_.displayString() + u" is not active: another app uses it"_s,
         shortcutActive(), goPromptEngineering_},
        {u"brain.head.profile"_s, u"Memories"_s, memoriesStatus(), memories_.activeCount() > 0, goMemories_},
        {u"lock"_s, u"Encrypted history"_s, historyDetail, historyOn == true,
         historyOn == true ? goHistory_ : goPromptEngineeringForHistory_},
    };
}

// The button label is not changed here. It follows through the changed signal of CopyFeedback,
// which is connected to refresh().
void CVHomeView::copySampleText() { copied_->copy(sampleText); }

bool CVHomeView::copiedSample() const { return copied_->isCopied(); }

QString CVHomeView::copyButtonText() const { return copyLabel_->shownText(); }

// isHidden() reports whether the card itself was hidden, whereas isVisible() would also be false
// while the window is not on screen. The two getters below need the same test, since the labels of
// a hidden card keep their last text.
CVButton* CVHomeView::recommendationCard() const { return recommendation_->isHidden() ? nullptr : recommendation_; }
QString CVHomeView::recommendationTitle() const { return recommendation_->isHidden() ? QString() : recTitle_->text(); }
QString CVHomeView::recommendationActionTitle() const {
    return recommendation_->isHidden() ? QString() : recAction_->text();
}

// The state is asked for on each call and not stored in the page. The bus signal connected in the
// constructor is what makes the page look again.
bool CVHomeView::shortcutActive() const { return MainHotkeyAccess::isMainActive(); }

// Can run at any time after construction and any number of times, because it sets values and
// creates no widgets.
void CVHomeView::refresh() {
    header_->titleText()->setText(welcomeTitle());
    // A shortcut another program holds is no "ready": say so, in red.
    const bool active = shortcutActive();
    const CVText::ColorRole badgeRole = active ? accentRole() : CVText::ColorRole([](ColorScheme s) {
        return theme::systemRed(s);
    });
    badgeIcon_->setSymbolName(active ? u"bolt.fill"_s : u"exclamationmark.triangle.fill"_s);
    badgeIcon_->setColorRole(badgeRole);
    badgeText_->setText(active ? u"Ready in any app"_s : u"Shortcut not active"_s);
    badgeText_->setColorRole(badgeRole);
    // Both titles put the mnemonic on the letter C, so the keyboard shortcut stays the same while
    // the label reads as copied.
    copyButton_->setLabelTitle(copyLabel_, copiedSample() ? u"Sample &copied"_s : u"&Copy sample text"_s);
    // The two titles differ in width. This tells the surrounding layout to ask the button for its
    // size again.
    copyButton_->updateGeometry();

    const auto rec = recommendation();
    // A hidden widget takes no room in a Qt layout, so the health section moves up when there is
    // nothing to suggest.
    recommendation_->setVisible(rec.has_value());
    if (rec) {
        recIcon_->setSymbolName(rec->icon);
        recTitle_->setText(rec->title);
        recDetail_->setText(rec->detail);
        recAction_->setText(rec->actionTitle);
        // The wording sits in child labels, so the button itself needs a name for screen readers.
        recommendation_->setAccessibleName(rec->title);
    }

    const auto rows = setupHealthRows();
    // Bounded by both lists, so neither is read past its end if their lengths differ.
    for (int i = 0; i < rows.size() && i < rows_.size(); ++i) {
        const HealthRow& row = rows[i];
        const HealthRowParts& parts = rows_[i];
        const bool ok = row.ok;
        // Captures the flag by value because the widgets keep this function after the loop has
        // ended. The tile fill below wraps the same function, so icon and tile share one hue.
        const auto tint = [ok](ColorScheme s) { return ok ? theme::accent(s) : theme::secondary(s); };
        parts.icon->setSymbolName(row.icon);
        parts.icon->setColorRole(tint);
        parts.icon->setTileFill([tint](ColorScheme s) { return theme::withOpacity(tint(s), 0.12); });
        parts.title->setText(row.title);
        parts.detail->setText(row.detail);
        // Status: a green check when ok, else a small chevron.
        parts.status->setSymbolName(ok ? u"checkmark.circle.fill"_s : u"chevron.right"_s);
        parts.status->setPointSize(ok ? 13 : 10);
        parts.status->setColorRole([ok](ColorScheme s) { return ok ? theme::systemGreen(s) : theme::secondary(s); });
        // Joins title and detail so that a screen reader reads the whole row, for example
        // "Memories, 3 active".
        parts.button->setAccessibleName(row.title + u", "_s + row.detail);
    }
}

}  // namespace corvane
