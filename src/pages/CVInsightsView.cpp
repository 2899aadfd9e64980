/*
 * Shows activity counts from the insights store in one of three states: a loading line, an empty
 * state or the data view with headline and tiles. The constructor builds the first two and keeps
 * them, while the data view is created when there is something to count and destroyed when there
 * is not. Store signals go to refresh(), which picks the state, adds or removes the data view and
 * then passes the numbers on through updateDataView(). Choosing a period takes a shorter path: it
 * restyles the pills and updates the headline from the summary already held, without asking the
 * store to load.
 */
#include "pages/CVInsightsView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "capture/HotkeyBinding.h"
#include "data/InsightsStore.h"
#include "design/AccessibleRoles.h"
#include "design/CVSpinner.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVCardStyle.h"
#include "design/CVKeyCap.h"
#include "design/CVText.h"
#include "design/CVViewHeader.h"
#include "pages/CVCountUp.h"
#include "pages/Divider.h"
#include "pages/PageColumn.h"
#include "pages/RoundedPanel.h"
#include "design/SymbolView.h"

namespace corvane {

using namespace Qt::StringLiterals;
using namespace pages;

namespace {

// Duration of the headline count. The tiles pass 0 instead and so change without animation.
constexpr double countSeconds = 0.9;

CVText* text(const QString& value, const QFont& font, CVText::ColorRole role, QWidget* parent) {
    auto* label = new CVText(value, parent);
    label->setFont(font);
    label->setColorRole(std::move(role));
    return label;
}

// The opacity is captured by value, since the returned function is called later, with the scheme
// to colour for.
CVText::ColorRole secondaryAt(qreal opacity) {
    return [opacity](ColorScheme s) { return theme::withOpacity(theme::secondary(s), opacity); };
}

}  // namespace

// The store is held by reference and must outlive the page. The period should be one of the keys:
// any other value leaves all pills unselected and makes the headline use the thirty-day count.
CVInsightsView::CVInsightsView(InsightsStore& insights, QString period, QStringList periodKeys, QWidget* parent)
    : QWidget(parent), insights_(insights), period_(std::move(period)), periodKeys_(std::move(periodKeys)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    page_ = new PageColumn(24, this);
    outer->addWidget(page_);

    // The period pills on a faint track.
    auto* track = new RoundedPanel(10, QMargins(3, 3, 3, 3), secondaryAt(0.14));
    track->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // One period of several: a group of radio buttons.
    accessibility::setRole(track, QAccessible::Grouping);
    track->setAccessibleName(u"Period"_s);
    auto* pillRow = new QHBoxLayout;
    pillRow->setSpacing(2);
    track->contentLayout()->addLayout(pillRow);
    // Makes one pill per key and appends its button, background and label to three lists. They
    // share their index with periodKeys_, and updatePills() depends on that.
    for (const QString& key : periodKeys_) {
        auto* pill = new CVButton(CVHoverButtonStyle{7, false}, track);
        auto* holder = new QVBoxLayout(pill);
        holder->setContentsMargins(0, 0, 0, 0);
        // The background is a panel of its own inside the button, so the selected look can be
        // switched on and off by changing the panel's colours.
        auto* back = new RoundedPanel(7, QMargins(12, 5, 12, 5), {}, {}, false, pill);
        auto* label = text(key, brandFont(12, FontWeight::Semibold), CVText::secondaryStyle(), back);
        back->contentLayout()->addWidget(label);
        holder->addWidget(back);
        accessibility::setRole(pill, QAccessible::RadioButton);
        accessibility::setChecked(pill, false);
        pill->setAccessibleName(key);
        // Captures a copy of the key, because the loop's reference does not last until a click.
        connect(pill, &QAbstractButton::clicked, this, [this, key] { selectPeriod(key); });
        pillRow->addWidget(pill);
        pills_ << pill;
        pillBacks_ << back;
        pillLabels_ << label;
    }
    pillTrack_ = track;
    header_ = new CVViewHeader(u"Insights"_s, u"How much Quillory is sharpening the way you ask."_s, pillTrack_,
                               page_->columnWidget());
    page_->column()->addWidget(header_);

    // Adds the loading line and the empty state below the header. The data view is left to
    // refresh(), so its pointers are null until there is data.
    buildLoading();
    buildEmpty();
    updatePills();

    connect(&insights_, &InsightsStore::summaryChanged, this, &CVInsightsView::refresh);
    connect(&insights_, &InsightsStore::isLoadingChanged, this, &CVInsightsView::refresh);
    // Settles the first state. Until this runs, neither placeholder has been hidden.
    refresh();
}

CVInsightsView::~CVInsightsView() = default;

// Depends on its two arguments alone. A summary with a positive total wins even during a load, so
// a reload keeps the numbers on the page. The loading line needs both a running load and no
// summary yet. What remains is empty: a total of 0, or no summary and no load running.
CVInsightsView::Content CVInsightsView::contentFor(const std::optional<ActivitySummary>& summary, bool isLoading) {
    if (summary && summary->total > 0) return Content::data;
    if (isLoading && !summary) return Content::loading;
    return Content::empty;
}

CVInsightsView::Content CVInsightsView::content() const {
    return contentFor(insights_.summary(), insights_.isLoading());
}

// The keys are compared by their exact display text, so renaming a pill means changing the string
// here too. Any key other than these two falls through to the last thirty days.
qint64 CVInsightsView::headlineCount(const ActivitySummary& summary, const QString& period) {
    if (period == u"This week"_s) return summary.last7Days;
    if (period == u"All time"_s) return summary.total;
    return summary.last30Days;
}

// The summary already holds the counts for each period, so no request is needed. It can be called
// in any state, because updateDataView() returns early when there is no data view.
void CVInsightsView::selectPeriod(const QString& key) {
    period_ = key;
    updatePills();
    updateDataView();
}

// The minimum height reserves room for the block, and the stretches at both ends keep spinner and
// text centred in the row.
void CVInsightsView::buildLoading() {
    loading_ = new QWidget(page_->columnWidget());
    loading_->setMinimumHeight(240);
    auto* row = new QHBoxLayout(loading_);
    row->setSpacing(10);
    row->addStretch(1);
    auto* spinner = new CVSpinner(CVSpinner::large(), loading_);
    spinner->setFixedSize(16, 16);
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    row->addWidget(text(u"Loading your activity…"_s, brandFont(13), CVText::secondaryStyle(), loading_), 0,
                   Qt::AlignVCenter);
    row->addStretch(1);
    page_->column()->addWidget(loading_);
}

// Stretches above and below centre the content vertically within at least 280 pixels. The key caps
// are kept in a list so that emptyStateCaps() can report them.
void CVInsightsView::buildEmpty() {
    empty_ = new QWidget(page_->columnWidget());
    empty_->setMinimumHeight(280);
    auto* stack = new QVBoxLayout(empty_);
    stack->setContentsMargins(0, 24, 0, 24);
    stack->setSpacing(14);
    stack->addStretch(1);
    stack->addWidget(new SymbolView(u"chart.bar.xaxis"_s, 30, FontWeight::Light, CVText::tertiaryStyle(), empty_), 0,
                     Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    emptyTitle_ = accessibility::heading(
        text(u"No insights yet"_s, brandFont(16, FontWeight::Semibold), CVText::primaryStyle(), empty_));
    emptyTitle_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    texts->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    auto* detail = text(u"Sharpen your first prompts and your activity shows up here."_s, brandFont(13),
                        CVText::secondaryStyle(), empty_);
    detail->setMaxLines(0);
    detail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    texts->addWidget(detail);
    stack->addLayout(texts);
    // Always the default shortcut: the page teaches the one every user starts with.
    auto* caps = new QHBoxLayout;
    caps->setContentsMargins(0, 4, 0, 0);
    caps->setSpacing(4);
    caps->addStretch(1);
    for (const QString& label : HotkeyBinding::defaultBinding().keyCaps()) {
        auto* cap = new CVKeyCap(label, empty_);
        caps->addWidget(cap);
        emptyCaps_ << cap;
    }
    caps->addStretch(1);
    stack->addLayout(caps);
    stack->addStretch(1);
    page_->column()->addWidget(empty_);
}

// Creates the widgets with zeros and a blank caption; the real values follow from
// updateDataView(). Call it only while dataView_ is null, as refresh() does, because it overwrites
// the stored pointers without removing an earlier view.
void CVInsightsView::buildDataView() {
    auto* view = new QWidget(page_->columnWidget());
    dataView_ = view;
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(24);

    // Headline: the count for the period and what it counts.
    auto* headline = new QVBoxLayout;
    headline->setContentsMargins(0, 4, 0, 4);
    headline->setSpacing(2);
    // Starts at 0 with no target yet. The count upward begins when updateDataView() sets one.
    count_ = new CVCountUp(0, {}, {}, countSeconds, 0, view);
    QFont big = brandFont(64, FontWeight::Bold);
    big.setLetterSpacing(QFont::AbsoluteSpacing, -2.5);
    count_->setFont(big);
    headline->addWidget(count_);
    caption_ = text({}, brandFont(14), CVText::secondaryStyle(), view);
    headline->addWidget(caption_);
    stack->addLayout(headline);

    // Tiles: today, this week (always the last seven days) and active days.
    auto* tiles = new CVCardStyle(18, 14, view);
    auto* tileRow = new QHBoxLayout;
    tileRow->setSpacing(0);
    tiles->contentLayout()->addLayout(tileRow);
    // The tiles are found by position later, so the list must start empty for the first tile to
    // land at index 0.
    tiles_.clear();
    // This order must match the values array in updateDataView(), which pairs label and number by
    // index alone.
    const QStringList labels{u"Today"_s, u"This week"_s, u"Active days"_s};
    for (int i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            auto* divider = new Divider(Qt::Vertical, Divider::neutral(0.08, 0.07), tiles);
            divider->setLength(34);
            tileRow->addSpacing(4);
            tileRow->addWidget(divider, 0, Qt::AlignVCenter);
            tileRow->addSpacing(4);
        }
        auto* tile = new QVBoxLayout;
        tile->setSpacing(3);
        // A count without animation: the same grouped, even-width digits.
        auto* value = new CVCountUp(0, {}, {}, 0, 0, tiles);
        QFont valueFont = brandFont(26, FontWeight::Bold);
        valueFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
        value->setFont(valueFont);
        tile->addWidget(value);
        auto* label = text(labels[i], brandFont(12), CVText::secondaryStyle(), tiles);
        tile->addWidget(label);
        tileRow->addLayout(tile, 1);
        tiles_.append({label, value});
    }
    stack->addWidget(tiles);

    // Insights still to come.
    auto* soon = new CVCardStyle(18, 14, view);
    soon->contentLayout()->setSpacing(12);
    soon->contentLayout()->addWidget(
        accessibility::heading(text(u"Coming soon"_s, brandFont(13, FontWeight::Semibold), CVText::primaryStyle(), soon)));
    // The entries are fixed display text with no data behind them. fromUtf16() is given no length
    // and reads up to the terminating zero, which string literals have.
    const struct {
        const char16_t* icon;
        const char16_t* title;
        const char16_t* detail;
    } rows[] = {
        {u"wand.and.stars", u"Clarity score", u"How much sharper each rewrite gets."},
        {u"square.grid.2x2", u"What you write most", u"Code, docs, email — your top intents."},
        {u"app.badge", u"Where you rewrite", u"The apps you sharpen in most often."},
    };
    for (const auto& r : rows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* icon = new SymbolView(QString::fromUtf16(r.icon), 14, FontWeight::Regular, CVText::secondaryStyle(), soon);
        icon->setTile(30, 8, secondaryAt(0.10));
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(text(QString::fromUtf16(r.title), brandFont(13, FontWeight::Medium), CVText::primaryStyle(), soon));
        texts->addWidget(text(QString::fromUtf16(r.detail), brandFont(11.5), CVText::secondaryStyle(), soon));
        row->addLayout(texts, 1);
        row->addSpacing(8);
        auto* badge = new RoundedPanel(100, QMargins(7, 2, 7, 3), secondaryAt(0.12), {}, false, soon);
        badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        badge->contentLayout()->addWidget(text(u"Soon"_s, brandFont(10, FontWeight::Semibold), CVText::secondaryStyle(), badge));
        row->addWidget(badge, 0, Qt::AlignVCenter);
        soon->contentLayout()->addLayout(row);
    }
    stack->addWidget(soon);

    // Under the header, before the loading line and the empty state.
    page_->column()->insertWidget(1, view);
}

// Writes the current summary into the widgets and does nothing if either the data view or the
// summary is missing. Both refresh() and selectPeriod() rely on that instead of checking for
// themselves.
void CVInsightsView::updateDataView() {
    if (!dataView_) return;
    const auto& summary = insights_.summary();
    if (!summary) return;
    count_->setTarget(headlineCount(*summary, period_));
    // The key is lowercased to fit the sentence, so "This week" gives "prompts sharpened this
    // week".
    caption_->setText(u"prompts sharpened "_s + period_.toLower());
    // Same order as the tile labels. The chosen period plays no part here, so switching pills
    // changes the headline and leaves the tiles alone.
    const qint64 values[] = {summary->today, summary->last7Days, summary->activeDays};
    for (int i = 0; i < tiles_.size(); ++i) tiles_[i].second->setTarget(values[i]);
}

// Goes over all pills, not just the two that changed, so the result does not depend on which one
// was selected before.
void CVInsightsView::updatePills() {
    for (int i = 0; i < pills_.size(); ++i) {
        // value() returns an empty string for an index past the end, where the index operator
        // would require a valid one.
        const bool selected = periodKeys_.value(i) == period_;
        accessibility::setChecked(pills_[i], selected);
        pillLabels_[i]->setColorRole(selected ? CVText::primaryStyle() : CVText::secondaryStyle());
        if (selected)
            pillBacks_[i]->setColors([](ColorScheme s) { return theme::neutral(s, 0.08, 0.05); },
                                     [](ColorScheme s) { return theme::neutral(s, 0.08, 0.07); });
        else
            pillBacks_[i]->setColors({}, {});
        pillLabels_[i]->update();
    }
}

// Brings the page in line with the store. The data view is removed rather than just hidden when
// its state ends, and a later return builds a new one. The loading line and the empty state are
// only shown or hidden.
void CVInsightsView::refresh() {
    const Content c = content();
    if (c == Content::data) {
        // The count starts from 0 each time the data view replaces another one.
        if (!dataView_) buildDataView();
        dataView_->show();
    } else if (dataView_) {
        // deleteLater() takes effect once control is back in the event loop. Hiding the view first
        // takes it off the page and out of the layout at once, so it does not sit beside its
        // replacement.
        dataView_->hide();
        dataView_->deleteLater();
        // These pointers refer to the view being deleted or to widgets inside it. They are reset
        // now, not at deletion, because updateDataView() and the getters may run in between and
        // test them.
        dataView_ = nullptr;
        count_ = nullptr;
        caption_ = nullptr;
        tiles_.clear();
    }
    // Comes after the view has been created or dropped. In the data state it fills the numbers; in
    // the other two it returns at once.
    updateDataView();
    // The pills choose a period for the headline, so they show only together with it.
    pillTrack_->setVisible(c == Content::data);
    loading_->setVisible(c == Content::loading);
    empty_->setVisible(c == Content::empty);
}

// Tests the track's own hidden flag, so the answer is also right while the window is not on
// screen.
bool CVInsightsView::pillsShown() const { return !pillTrack_->isHidden(); }

QString CVInsightsView::headlineCaption() const { return caption_ ? caption_->text() : QString(); }

// Reads label and value as the widgets hold them. The list is empty while there is no data view,
// since refresh() clears tiles_ along with it.
QList<QPair<QString, QString>> CVInsightsView::tiles() const {
    QList<QPair<QString, QString>> out;
    for (const auto& [label, value] : tiles_) out.append({label->text(), value->text()});
    return out;
}

// The caps exist from construction on, so the hidden test is what keeps them from being reported
// in the other states.
QStringList CVInsightsView::emptyStateCaps() const {
    QStringList out;
    if (empty_->isHidden()) return out;
    for (const CVKeyCap* cap : emptyCaps_) out << cap->label();
    return out;
}

// The loading label is not kept as a member, so its text is repeated here and must be changed
// together with the one in buildLoading(). In the data state both placeholders are hidden and the
// result is an empty string.
QString CVInsightsView::placeholderTitle() const {
    if (!empty_->isHidden()) return emptyTitle_->text();
    if (!loading_->isHidden()) return u"Loading your activity…"_s;
    return {};
}

}  // namespace corvane
