/*
 * Shows the model's history either as day sections or as a single state card. Two paths keep it
 * current: refresh() picks the state and updates the card, count and error line, while
 * rebuildSections() replaces the rows. A change of items or of the local day needs both, the other
 * model signals only refresh(). Each rebuild also arms a timer for the next midnight, and
 * showEvent() catches a day change that the timer has missed. The model is held by reference and
 * must outlive the page.
 */
#include "pages/CVHistoryView.h"

#include <QHBoxLayout>
#include <QMap>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Scheduler.h"
#include "core/Task.h"
#include "data/HistoryViewModel.h"
#include "design/AccessibleRoles.h"
#include "design/CVSpinner.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVCardStyle.h"
#include "design/CVText.h"
#include "design/CVViewHeader.h"
#include "pages/Divider.h"
#include "pages/PageColumn.h"
#include "pages/RewriteRows.h"
#include "pages/RoundedPanel.h"
#include "design/SymbolView.h"

namespace corvane {

using namespace Qt::StringLiterals;
using namespace pages;

namespace {

// The key of an item's day: its local "yyyy-MM-dd", or its raw text when that
// is no date.
QString dayKey(const HistoryClient::Item& item) {
    // With year, month and day in this order, text order is also date order, which dayGroups()
    // relies on.
    if (const auto date = item.createdDate()) return HistoryClient::dayKeyFormatter().string(*date);
    return item.created_at;
}

QString dayTitle(const HistoryClient::Item& first, const QDateTime& now) {
    const auto date = first.createdDate();
    if (!date) return u"Unknown date"_s;
    // Calendar days are compared, not hours passed: an item from 23:50 is "Yesterday" at 00:10,
    // only 20 minutes later. A day after today gets the medium date.
    const QDate day = date->toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today) return u"Today"_s;
    if (day == today.addDays(-1)) return u"Yesterday"_s;
    return HistoryClient::mediumDateFormatter().string(*date);
}

}  // namespace

CVHistoryView::CVHistoryView(HistoryViewModel& model, OpenHandler onOpenHistory, QWidget* parent)
    : QWidget(parent), model_(model), onOpenHistory_(std::move(onOpenHistory)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    page_ = new PageColumn(18, this);
    outer->addWidget(page_);
    QWidget* column = page_->columnWidget();

    auto* capsule = new RoundedPanel(100, QMargins(9, 4, 9, 4),
                                     [](ColorScheme s) { return theme::withOpacity(theme::secondary(s), 0.12); });
    capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    capsuleText_ = new CVText({}, capsule);
    capsuleText_->setFont(brandFont(11, FontWeight::Medium));
    capsuleText_->setColorRole(CVText::secondaryStyle());
    capsule->contentLayout()->addWidget(capsuleText_);
    capsule_ = capsule;
    header_ = new CVViewHeader(u"History"_s, u"Your recent rewrites, encrypted on the server for 30 days."_s, capsule_,
                               column);
    page_->column()->addWidget(header_);

    // Both parts must exist before the first refresh(), which uses their widgets without a null
    // check and then shows just one of the two.
    buildStateCard(column);
    buildList(column);

    // These signals leave the items alone, so the rows are kept and only the surrounding state is
    // updated.
    for (auto signal : {&HistoryViewModel::isLoadingChanged, &HistoryViewModel::historyEnabledChanged,
                        &HistoryViewModel::inlineErrorChanged})
        connect(&model_, signal, this, &CVHistoryView::refresh);
    connect(&model_, &HistoryViewModel::itemsChanged, this, [this] {
        rebuildSections();
        refresh();
    });
    rebuildSections();
    refresh();
}

CVHistoryView::~CVHistoryView() = default;

void CVHistoryView::scheduleNextDay(const QDateTime& now) {
    // "Today" and "Yesterday" name days: at the next local midnight the
    // sections are titled again.
    Scheduler& scheduler = Scheduler::current();
    // Each rebuild comes through here, so the earlier timer is dropped first and at most one is
    // pending.
    scheduler.cancel(nextDayTimer_);
    const QDateTime local = now.toLocalTime();
    builtForDay_ = local.date();
    // Midnight is taken from the next calendar date and not as 24 hours on, because a day with a
    // clock change can have 23 or 25 hours.
    const QDateTime midnight(local.date().addDays(1), QTime(0, 0), local.timeZone());
    // The extra second puts the timer clearly inside the new day. At 23:59:30 the wait is 30 + 1 =
    // 31 seconds.
    const double seconds = std::max<qint64>(local.msecsTo(midnight), 0) / 1000.0 + 1.0;
    nextDayTimer_ = scheduler.schedule(seconds, this, [this] {
        // This timer has fired, so its id is forgotten before rebuildSections() comes back to
        // scheduleNextDay() and would cancel it. That same call arms the timer for the following
        // midnight.
        nextDayTimer_ = 0;
        rebuildSections();
        refresh();
    });
}

void CVHistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A timer may have come late (the computer slept over midnight).
    const QDate today = QDateTime::fromMSecsSinceEpoch(qint64(Scheduler::current().wallTime() * 1000)).toLocalTime().date();
    if (today != builtForDay_) {
        rebuildSections();
        refresh();
    }
}

void CVHistoryView::buildStateCard(QWidget* parent) {
    stateCard_ = new CVCardStyle(18, 14, parent);
    auto* stack = new QVBoxLayout;
    stack->setContentsMargins(0, 64, 0, 64);
    stack->setSpacing(12);
    stack->setAlignment(Qt::AlignHCenter);
    // The spinner and the symbol share this place in the card; refresh() shows one of them at a
    // time.
    spinner_ = new CVSpinner(CVSpinner::large(), stateCard_);
    stack->addWidget(spinner_, 0, Qt::AlignHCenter);
    stateSymbol_ = new SymbolView({}, 30, FontWeight::Light, CVText::secondaryStyle(), stateCard_);
    stack->addWidget(stateSymbol_, 0, Qt::AlignHCenter);
    stateTitle_ = accessibility::heading(new CVText({}, stateCard_));
    stateTitle_->setFont(brandFont(15, FontWeight::Semibold));
    stateTitle_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    stack->addWidget(stateTitle_, 0, Qt::AlignHCenter);
    stateSubtitle_ = new CVText({}, stateCard_);
    stateSubtitle_->setFont(brandFont(12.5));
    stateSubtitle_->setColorRole(CVText::secondaryStyle());
    stateSubtitle_->setMaxLines(0);
    stateSubtitle_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    stack->addWidget(stateSubtitle_, 0, Qt::AlignHCenter);
    stateCard_->contentLayout()->setAlignment(Qt::Alignment());
    stateCard_->contentLayout()->addLayout(stack);
    page_->column()->addWidget(stateCard_);
}

void CVHistoryView::buildList(QWidget* parent) {
    list_ = new QWidget(parent);
    auto* stack = new QVBoxLayout(list_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    // A lasting slot for the sections: rebuildSections() swaps the host widget inside it, and the
    // button and error line below keep their place.
    sectionsLayout_ = new QVBoxLayout;
    sectionsLayout_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(sectionsLayout_);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    clearAll_ = new CVButton(CVHoverButtonStyle{7, false}, u"C&lear all"_s, list_);
    clearAll_->setSymbol(u"trash"_s);
    clearAll_->setFont(brandFont(12, FontWeight::Medium));
    clearAll_->setContentPadding(QMargins(10, 6, 10, 6));
    connect(clearAll_, &QAbstractButton::clicked, this, &CVHistoryView::clearAll);
    bar->addWidget(clearAll_);
    stack->addLayout(bar);

    error_ = new CVText({}, list_);
    error_->setFont(systemFont(10));
    error_->setMaxLines(0);
    error_->setAnnounced(true);
    // The same red in both schemes, at 90 percent opacity: 255 * 0.9 = 229.5, rounded to 230.
    error_->setColorRole([](ColorScheme) { return QColor(0xFF, 0x3B, 0x30, qRound(255 * 0.9)); });
    stack->addWidget(error_);
    page_->column()->addWidget(list_);
}

CVHistoryView::State CVHistoryView::stateFor(const HistoryViewModel& model) {
    // The order decides which state wins. A first load hides everything else, and with history
    // off, items the model still holds are not listed.
    if (model.showsFirstLoad()) return State::firstLoad;
    if (model.historyEnabled() == false) return State::historyOff;
    if (model.items().isEmpty()) return State::empty;
    return State::list;
}

CVHistoryView::State CVHistoryView::state() const { return stateFor(model_); }

QString CVHistoryView::countLabel(qsizetype count) {
    // 99 gives "99 rewrites" and 100 gives "100+ rewrites". Zero gives "0 rewrites", but refresh()
    // hides the capsule then.
    if (count >= 100) return u"100+ rewrites"_s;
    return QString::number(count) + (count == 1 ? u" rewrite"_s : u" rewrites"_s);
}

QList<CVHistoryView::DayGroup> CVHistoryView::dayGroups(const QList<Item>& items, const QDateTime& now) {
    QMap<QString, QList<Item>> byKey;
    // The first item of a day creates its list, and later ones are appended in their incoming
    // order. Items A (May 2), B (May 1) and C (May 2) become the groups May 2 with A and C, then
    // May 1 with B. No list is ever empty, so taking first() below is valid.
    for (const Item& item : items) byKey[dayKey(item)].append(item);
    QList<DayGroup> groups;
    // QMap keeps its keys in ascending text order; the newest day comes first.
    for (auto it = byKey.cend(); it != byKey.cbegin();) {
        // The end iterator points past the last entry, so it steps back before it is read. With no
        // items the loop is not entered. Raw text keys sort along with the dates, so one that
        // starts with a letter comes before them.
        --it;
        groups.append({it.key(), dayTitle(it.value().first(), now), it.value()});
    }
    return groups;
}

void CVHistoryView::clearAll() {
    // The clear belongs to the model, not to the page: leaving the page does
    // not stop it.
    QPointer<HistoryViewModel> model(&model_);
    startTask(model.data(), [model]() -> QCoro::Task<> {
        // The pointer is tested when the coroutine runs, so a model destroyed by then is skipped.
        if (model) co_await model->clearAll();
    });
}

void CVHistoryView::rebuildSections() {
    // The entries point to widgets of the old host, so they go before that host does.
    sections_.clear();
    if (sectionsHost_) {
        // Deletion waits for the event loop. Hiding the host at once keeps the old rows from
        // taking up room beside the new ones until then.
        sectionsHost_->hide();
        // A row may be the object that is emitting right now.
        sectionsHost_->deleteLater();
    }
    auto* host = new QWidget(list_);
    sectionsHost_ = host;
    auto* stack = new QVBoxLayout(host);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    // One reading of the clock serves both the timer and the titles, so they agree on which day is
    // today.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(qint64(Scheduler::current().wallTime() * 1000));
    scheduleNextDay(now);
    for (const DayGroup& group : dayGroups(model_.items(), now)) {
        auto* section = new QWidget(host);
        auto* column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        Section parts{accessibility::heading(new CVText(group.title.toUpper(), section)), {}, {}};
        QFont titleFont = brandFont(11, FontWeight::Semibold);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.45);
        parts.title->setFont(titleFont);
        parts.title->setColorRole(CVText::secondaryStyle());
        auto* titleBox = new QVBoxLayout;
        titleBox->setContentsMargins(12, 0, 12, 8);
        titleBox->addWidget(parts.title);
        column->addLayout(titleBox);
        for (qsizetype i = 0; i < group.items.size(); ++i) {
            const Item& item = group.items[i];
            QWidget* row = rewriteRows::make(
                item,
                [this, item] {
                    if (onOpenHistory_) onOpenHistory_(item);
                },
                u"arrow.up.right.square"_s, section);
            row->setObjectName(item.id);
            column->addWidget(row);
            parts.rows << row;
            // Dividers stand only between rows: three rows get two, a single row none.
            if (i < group.items.size() - 1) {
                auto* divider = new Divider(Qt::Horizontal, Divider::separator(0.35), section);
                column->addWidget(divider);
                parts.dividers << divider;
            }
        }
        stack->addWidget(section);
        sections_ << parts;
    }
    sectionsLayout_->addWidget(host);
}

void CVHistoryView::refresh() {
    const State s = state();
    const bool listShown = s == State::list;
    list_->setVisible(listShown);
    stateCard_->setVisible(!listShown);
    switch (s) {
    case State::firstLoad:
        stateTitle_->setText(u"Loading…"_s);
        // An empty subtitle is hidden further down, which leaves just the spinner and the title.
        stateSubtitle_->setText({});
        break;
    case State::historyOff:
        stateSymbol_->setSymbolName(u"clock.badge.xmark"_s);
        stateTitle_->setText(u"History is off"_s);
        stateSubtitle_->setText(
            u"Turn on “Save rewrite history” on the Prompt page to keep a 30-day, encrypted log of your rewrites."_s);
        break;
    case State::empty:
        stateSymbol_->setSymbolName(u"tray"_s);
        stateTitle_->setText(u"No rewrites yet"_s);
        stateSubtitle_->setText(u"Improvements you run with the hotkey show up here so you can copy or reuse them."_s);
        break;
    case State::list: break;
    }
    spinner_->setVisible(s == State::firstLoad);
    stateSymbol_->setVisible(s == State::historyOff || s == State::empty);
    stateSubtitle_->setVisible(!stateSubtitle_->text().isEmpty());
    // At most 380 wide, as tall as its wrapped lines.
    stateSubtitle_->setFixedSize(380, stateSubtitle_->heightForWidth(380));

    const bool showCount = model_.historyEnabled() == true && !model_.items().isEmpty();
    capsuleText_->setText(countLabel(model_.items().size()));
    capsule_->setVisible(showCount);
    clearAll_->setEnabled(!model_.items().isEmpty());
    const auto& error = model_.inlineError();
    error_->setText(error.value_or(QString()));
    // The line belongs to list_, so an error is on screen only in the list state, even though its
    // text is set in the others too.
    error_->setVisible(error.has_value());
}

// isHidden() tells whether the widget itself was hidden, so this also answers correctly before the
// page is on screen, when isVisible() would be false.
bool CVHistoryView::countCapsuleShown() const { return !capsule_->isHidden(); }
QString CVHistoryView::countCapsuleText() const { return capsuleText_->text(); }
QString CVHistoryView::stateCardTitle() const { return stateCard_->isHidden() ? QString() : stateTitle_->text(); }
QString CVHistoryView::stateCardSubtitle() const {
    // A child of a hidden card does not count as hidden itself, so the card has to be asked as
    // well.
    return stateCard_->isHidden() || stateSubtitle_->isHidden() ? QString() : stateSubtitle_->text();
}
bool CVHistoryView::stateCardShowsSpinner() const { return !stateCard_->isHidden() && !spinner_->isHidden(); }
QString CVHistoryView::errorText() const {
    return list_->isHidden() || error_->isHidden() ? QString() : error_->text();
}

}  // namespace corvane
