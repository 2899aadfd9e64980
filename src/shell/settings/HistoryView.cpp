/*
 * Shows a HistoryViewModel as one of three stacked pages, a spinner, a message or the list, with
 * an error band over the bottom edge. Control runs in a circle: buttons and row callbacks act on
 * the model, and its signals come back to refresh(), which sets page, labels and buttons, and to
 * rebuildRows(). Rows are not edited in place; a change of the items or of the expanded id
 * replaces them all, later, from the event loop. Showing the view starts a load under a cancel
 * token, and hiding or destroying the view cancels that token.
 */
#include "shell/settings/HistoryView.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "design/Appearance.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVText.h"
#include "design/SymbolIcons.h"
#include "design/Theme.h"
#include "shell/settings/HistoryRow.h"
#include "design/CVSpinner.h"

namespace corvane {

using namespace Qt::StringLiterals;
using namespace theme;

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // A plain QFrame line is drawn in the WindowText colour, so that is the role to set for each
    // scheme.
    Appearance::follow(line, [line](ColorScheme scheme) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, withOpacity(secondary(scheme), 0.25));
        line->setPalette(palette);
    });
    return line;
}

CVButton* headerButton(const QString& title, const QString& symbol, bool destructive, QWidget* parent) {
    auto* button = new CVButton(CVLinkButtonStyle{}, title, parent);
    button->setSymbol(symbol);
    button->setFont(systemFont(12));
    if (destructive) button->setForeground(QColor(0xFF, 0x3B, 0x30));
    else button->setForeground([](ColorScheme s) { return accent(s); });
    return button;
}

}  // namespace

// Takes ownership of the model, which must not be null: the connections and the first refresh()
// use it at once.
HistoryView::HistoryView(std::unique_ptr<HistoryViewModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    Q_ASSERT(model_);
    // The grid has a single cell. The pages and the error band are both put into it, which lets
    // the band overlap the pages without taking space from them.
    auto* stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedLayout;
    stack->addLayout(pages_, 0, 0);

    spinner_ = new CVSpinner(CVSpinner::large(), this);
    pages_->addWidget(spinner_);

    // The two messages share one layout.
    message_ = new QWidget(this);
    auto* messageColumn = new QVBoxLayout(message_);
    messageColumn->setSpacing(8);
    messageColumn->setContentsMargins(40, 0, 40, 0);
    messageColumn->addStretch(1);
    messageIcon_ = new QLabel(message_);
    messageIcon_->setAlignment(Qt::AlignCenter);
    messageColumn->addWidget(messageIcon_);
    messageTitle_ = new CVText({}, message_);
    messageTitle_->setFont(systemFont(13, FontWeight::Semibold));
    messageTitle_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    messageColumn->addWidget(messageTitle_);
    messageText_ = new CVText({}, message_);
    messageText_->setFont(systemFont(10));
    messageText_->setColorRole(CVText::secondaryStyle());
    messageText_->setMaxLines(0);
    messageText_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    messageColumn->addWidget(messageText_);
    messageColumn->addStretch(1);
    pages_->addWidget(message_);

    list_ = new QWidget(this);
    auto* listColumn = new QVBoxLayout(list_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 16, 8);
    count_ = new CVText({}, list_);
    count_->setFont(systemFont(10));
    count_->setColorRole(CVText::secondaryStyle());
    header->addWidget(count_);
    header->addStretch(1);
    refresh_ = headerButton(u"Refresh"_s, u"arrow.clockwise"_s, false, list_);
    clearAll_ = headerButton(u"Clear all"_s, u"trash"_s, true, list_);
    header->addWidget(refresh_);
    header->addWidget(clearAll_);
    listColumn->addLayout(header);
    listColumn->addWidget(divider(list_));
    scroll_ = new QScrollArea(list_);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The host widget takes the width of the viewport, so rows fit themselves to it; that is why
    // no horizontal scroll bar is needed.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    listColumn->addWidget(scroll_, 1);
    pages_->addWidget(list_);

    error_ = new CVText(QString());
    error_->setMaxLines(0);
    error_->setAnnounced(true);
    error_->setFont(systemFont(10));
    error_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The alpha is cut to a whole number: 255 * 0.9 = 229.5 becomes 229.
    error_->setColorRole([](ColorScheme) { return QColor(0xFF, 0x3B, 0x30, int(255 * 0.9)); });
    error_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Over the bottom edge, 8 points from every side.
    auto* errorBand = new QWidget(this);
    // Both the band and its text let the mouse through, so the rows beneath them can still be
    // clicked and scrolled.
    errorBand->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* errorLayout = new QVBoxLayout(errorBand);
    errorLayout->setContentsMargins(8, 8, 8, 8);
    errorLayout->addWidget(error_);
    errorBand_ = errorBand;
    stack->addWidget(errorBand, 0, 0, Qt::AlignBottom);

    connect(refresh_, &CVButton::clicked, this, [this] {
        QPointer<HistoryView> self(this);
        // The guard is tested when the task starts, in case the view has been destroyed by then.
        // Unlike startLoad() this passes no token, so hiding the view does not cancel a load asked
        // for by the button.
        startTask(this, [self]() -> QCoro::Task<> {
            if (self) co_await self->model_->load();
        });
    });
    connect(clearAll_, &CVButton::clicked, this, [this] {
        QPointer<HistoryView> self(this);
        startTask(this, [self]() -> QCoro::Task<> {
            if (self) co_await self->model_->clearAll();
        });
    });

    auto* m = model_.get();
    // The signals share one signature, so their member pointers fit in one list. All of them lead
    // to refresh(); only the two that alter the rows also lead to rebuildRows() below, so a
    // loading or error change leaves the rows alone.
    for (auto signal : {&HistoryViewModel::itemsChanged, &HistoryViewModel::isLoadingChanged,
                        &HistoryViewModel::historyEnabledChanged, &HistoryViewModel::inlineErrorChanged,
                        &HistoryViewModel::expandedIdChanged})
        connect(m, signal, this, &HistoryView::refresh);
    connect(m, &HistoryViewModel::itemsChanged, this, &HistoryView::rebuildRows);
    connect(m, &HistoryViewModel::expandedIdChanged, this, &HistoryView::rebuildRows);
    // This only queues the first build, while refresh() picks the page at once; rows() is empty
    // until the event loop has run.
    rebuildRows();
    refresh();
}

HistoryView::~HistoryView() {
    // When the base destructor hides the widget, this class's hideEvent() can no longer run, so
    // the load is cancelled here.
    appearance_.cancel();
}

// The order of the tests decides. The first load wins over everything; history being off comes
// before the item check, so it hides items still held and an empty list then reads "History is
// off", not "No history yet".
HistoryView::State HistoryView::stateFor(const HistoryViewModel& model) {
    if (model.showsFirstLoad()) return State::firstLoad;
    if (model.historyEnabled() == false) return State::historyOff;
    if (model.items().isEmpty()) return State::empty;
    return State::list;
}

HistoryView::State HistoryView::state() const { return stateFor(*model_); }

// Gives "0 items", "1 item", "99 items", and from 100 upwards the fixed "100+ items".
QString HistoryView::countText(qsizetype count) {
    if (count >= 100) return u"100+ items"_s;
    return u"%1 item%2"_s.arg(count).arg(count == 1 ? QString() : u"s"_s);
}

QString HistoryView::countLabelText() const { return count_->text(); }
QString HistoryView::messageTitle() const { return messageTitle_->text(); }
QString HistoryView::messageText() const { return messageText_->text(); }
QString HistoryView::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

// Searches direct children by type, which leaves out the dividers between the rows. The host is
// null before the first rebuild, and while a rebuild is queued the old rows are still returned.
QList<HistoryRow*> HistoryView::rows() const {
    return rowsHost_ ? rowsHost_->findChildren<HistoryRow*>(Qt::FindDirectChildrenOnly) : QList<HistoryRow*>{};
}

// Sets everything except the rows from the model's present state, so it can be called at any time
// and for any change.
void HistoryView::refresh() {
    const State s = state();
    switch (s) {
    case State::firstLoad: pages_->setCurrentWidget(spinner_); break;
    case State::historyOff:
    case State::empty: {
        const bool off = s == State::historyOff;
        messageIcon_->setPixmap(symbols::pixmap(off ? u"clock.arrow.circlepath"_s : u"tray"_s, 28,
                                                secondary(currentScheme()), devicePixelRatioF(), 1.5));
        messageTitle_->setText(off ? u"History is off"_s : u"No history yet"_s);
        messageText_->setText(off ? u"Turn on \"Save rewrite history\" on the main window's Prompt page to keep a 30-day, encrypted log of your improvements."_s
                                  : u"Improvements you run with the hotkey will appear here so you can copy or reuse them later."_s);
        pages_->setCurrentWidget(message_);
        break;
    }
    case State::list: pages_->setCurrentWidget(list_); break;
    }
    count_->setText(countText(model_->items().size()));
    // Disabled during a load, so a click cannot start a second one on top of it.
    refresh_->setEnabled(!model_->isLoading());
    clearAll_->setEnabled(!model_->items().isEmpty());
    const auto& error = model_->inlineError();
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
    // Has to come after the line's visibility is set, because placeError() reads it.
    placeError();
}

void HistoryView::rebuildRows() {
    // Rows are replaced after the current event: a row may be what asked.
    if (rebuildQueued_) return;
    // Requests made before the queued call runs fold into one: an items change followed by an
    // expansion change builds the rows once.
    rebuildQueued_ = true;
    // With the view as context object, Qt drops the queued call if the view is destroyed first.
    // The model is read when the call runs, so the rows show its state then, not at the time of
    // the request.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the model is read, so a change during the build queues another one and is
        // not lost.
        rebuildQueued_ = false;
        // Must be read before setWidget() swaps the content, then put back afterwards so that
        // expanding a row does not lose the reader's place. The scroll bar clamps the value if the
        // new range is shorter.
        const int scrollPosition = scroll_->verticalScrollBar()->value();
        auto* host = new QWidget;
        auto* column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const auto& item : model_->items()) {
            // The callbacks outlive this loop and the model's list may change meanwhile, so they
            // keep a copy of the id and not a reference to the item.
            const QString id = item.id;
            auto* row = new HistoryRow(item, model_->expandedId() == id, [this, id] { toggle(id); },
                                       [this, id] {
                                           QPointer<HistoryView> self(this);
                                           startTask(this, [self, id]() -> QCoro::Task<> {
                                               if (self) co_await self->model_->deleteItem(id);
                                           });
                                       },
                                       host);
            column->addWidget(row);
            column->addWidget(divider(host));
        }
        // Takes up the spare height, so a short list stays at the top instead of spreading out.
        column->addStretch(1);
        scroll_->setWidget(host);  // deletes the previous host
        rowsHost_ = host;
        scroll_->verticalScrollBar()->setValue(scrollPosition);
    }, Qt::QueuedConnection);
}

// The model holds a single expanded id. Expanding B while A is open replaces the id, and the next
// rebuild makes A collapsed and B expanded; toggling B again clears it.
void HistoryView::toggle(const QString& id) {
    if (model_->expandedId() == id) model_->setExpandedId(std::nullopt);
    else model_->setExpandedId(id);
}

void HistoryView::startLoad() {
    // The old token is cancelled before it is replaced: the earlier load is told to stop, and the
    // new load starts with a token that is not yet cancelled.
    appearance_.cancel();
    appearance_ = CancelToken();
    QPointer<HistoryView> self(this);
    // The task gets its own copy, because the next show puts another token into appearance_.
    const CancelToken token = appearance_;
    startTask(this, [self, token]() -> QCoro::Task<> {
        if (self) co_await self->model_->load(token);
    });
}

void HistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startLoad();
}

void HistoryView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    appearance_.cancel();
}

void HistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeError();
}

// The grid's bottom alignment sets the band's position; here it only follows the error line's
// hidden flag and is raised above the pages.
void HistoryView::placeError() {
    errorBand_->setVisible(!error_->isHidden());
    errorBand_->raise();
}

}  // namespace corvane
