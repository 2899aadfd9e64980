/*
 * Shows a small form, posts its text to the service as JSON and reports how that went. The phase
 * drives the interface: sending, success and failure each pass through one setter, which brings
 * the widgets up to date and then tells listeners. The request runs as a coroutine that may
 * outlive the view, so its result comes back through a callback that first checks whether the view
 * still exists. Success schedules the dismissal; failure leaves the text in place for another try.
 */
#include "shell/FeedbackView.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/BuildConfig.h"
#include "core/HttpSession.h"
#include "core/Scheduler.h"
#include "core/Task.h"

namespace corvane {
namespace {

constexpr int viewWidth = 472;
constexpr int viewHeight = 372;
// Leaves a transparent border around the card: 472 x 372 less 36 on each side is 400 x 300. The
// outer layout's margins and the painted card both use it and must agree.
constexpr int cardInset = 36;
constexpr double cardRadius = 24;

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel otherwise guesses whether a text is rich text and would render markup found in it.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// Sends the message and hands the HTTP status (none without an answer) to `done`.
QCoro::Task<> postFeedback(QString message, std::function<void(std::optional<int>)> done) {
    const QString base = BuildConfig::serviceBaseUrl();
    // Without a service address nothing is sent, and the caller sees the same empty status as for
    // a request that got no answer.
    if (base.isEmpty()) {
        done(std::nullopt);
        co_return;
    }
    HttpRequest request;
    request.url = QUrl(base + QStringLiteral("/api/feedback"));
    request.method = "POST";
    request.timeoutSeconds = 60.0;
    QJsonObject body;
    body.insert(QStringLiteral("message"), message);
    request.setJsonBody(QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The message and callback are by-value parameters, so the coroutine holds its own copies
    // while it is suspended here, after the caller has returned.
    const HttpResult result = co_await HttpSession::shared().send(std::move(request));
    // A status such as 500 is passed on as it is; what counts as success is decided by the
    // receiver.
    done(result ? std::optional<int>(result->status) : std::nullopt);
}

}  // namespace

FeedbackView::FeedbackView(FeedbackMode mode, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), mode_(mode), onDismiss_(std::move(onDismiss)) {
    setFixedSize(viewWidth, viewHeight);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(cardInset, cardInset, cardInset, cardInset);
    outer->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 14, 20, 14);
    header->setSpacing(10);
    auto* icon = plainLabel(QStringLiteral("\u2709"), this);
    icon->setFont(systemFont(18, QFont::DemiBold));
    icon->setStyleSheet(QStringLiteral("color: palette(highlight);"));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* title = plainLabel(feedbackTitle(mode), this);
    title->setFont(systemFont(13, QFont::DemiBold));
    auto* subtitle = plainLabel(feedbackSubtitle(mode), this);
    subtitle->setFont(systemFont(11, QFont::Normal));
    subtitle->setStyleSheet(QStringLiteral("color: palette(mid);"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("\u2715"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, [this] {
        if (onDismiss_) onDismiss_();
    });
    header->addWidget(close);
    outer->addLayout(header);

    // Body: the editor, or the success screen.
    auto* bodyHost = new QWidget(this);
    body_ = new QStackedLayout(bodyHost);
    auto* form = new QWidget(bodyHost);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(20, 0, 20, 8);
    formLayout->setSpacing(6);
    auto* fieldLabel = plainLabel(feedbackFieldLabel(mode), form);
    fieldLabel->setFont(systemFont(11, QFont::Medium));
    formLayout->addWidget(fieldLabel);
    editor_ = new QPlainTextEdit(form);
    editor_->setFont(systemFont(14, QFont::Normal));
    editor_->setMinimumHeight(100);
    editor_->setAccessibleName(feedbackFieldLabel(mode));
    // Tab moves on to the buttons; a tab character has no place in a message.
    editor_->setTabChangesFocus(true);
    formLayout->addWidget(editor_, 1);
    failureLabel_ = plainLabel(QStringLiteral("Failed to send \u2014 please try again."), form);
    failureLabel_->setStyleSheet(QStringLiteral("color: #d70015;"));
    failureLabel_->setVisible(false);
    formLayout->addWidget(failureLabel_);
    // The form must be added first and the success screen second, because refresh() selects them
    // by index, 0 and 1.
    body_->addWidget(form);

    auto* success = new QWidget(bodyHost);
    auto* successLayout = new QVBoxLayout(success);
    successLayout->setContentsMargins(20, 0, 20, 14);
    successLayout->setSpacing(10);
    successLayout->addStretch(1);
    auto* seal = plainLabel(QStringLiteral("\u2714"), success);
    seal->setFont(systemFont(32, QFont::DemiBold));
    seal->setStyleSheet(QStringLiteral("color: #28a745;"));
    seal->setAlignment(Qt::AlignCenter);
    auto* successText = plainLabel(feedbackSuccessText(mode), success);
    successText->setFont(systemFont(14, QFont::Normal));
    successText->setAlignment(Qt::AlignCenter);
    successLayout->addWidget(seal);
    successLayout->addWidget(successText);
    successLayout->addStretch(1);
    body_->addWidget(success);
    outer->addWidget(bodyHost, 1);

    // Footer.
    footer_ = new QWidget(this);
    auto* footerLayout = new QHBoxLayout(footer_);
    footerLayout->setContentsMargins(20, 14, 20, 14);
    footerLayout->setSpacing(10);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), footer_);
    sendButton_ = new QPushButton(QStringLiteral("Send"), footer_);
    sendButton_->setDefault(true);
    for (auto* b : {cancelButton_, sendButton_}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(30);
        b->setCursor(Qt::PointingHandCursor);
        footerLayout->addWidget(b);
    }
    // Cancel stays enabled while a message is being sent, so the view can be dismissed, and even
    // deleted, before the answer comes.
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        if (onDismiss_) onDismiss_();
    });
    connect(sendButton_, &QPushButton::clicked, this, &FeedbackView::send);
    // Typing alone changes whether Send is enabled, without a change of phase.
    connect(editor_, &QPlainTextEdit::textChanged, this, &FeedbackView::refresh);
    // Return and the keypad's Enter are different keys to Qt, so each gets a shortcut. With
    // Control they send; Return alone still starts a new line in the editor.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        // Lets the shortcut work while the focus is in the editor, a child of this widget.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (sendButton_->isEnabled()) send();
        });
    }
    outer->addWidget(footer_);
    // Sets the first state of the widgets, and must come after all those it touches have been
    // made.
    refresh();
}

// Returns the text untrimmed; send() trims its own copy and leaves the editor as typed.
QString FeedbackView::message() const { return editor_->toPlainText(); }
void FeedbackView::setMessage(const QString& text) { editor_->setPlainText(text); }

// Checks the text and phase itself, so a second call during a request does nothing. The phase is
// set before the task starts, because without a service address the callback can come before
// startTask() returns.
void FeedbackView::send() {
    const QString trimmed = message().trimmed();
    if (trimmed.isEmpty() || phase_ == Phase::sending) return;
    setPhase(Phase::sending);
    // Becomes null when the view is destroyed. The dismissal is copied beside it, since the member
    // would be gone by then.
    QPointer<FeedbackView> self(this);
    auto dismiss = onDismiss_;
    std::function<void(std::optional<int>)> done = [self, dismiss](std::optional<int> status) {
        if (self) {
            self->handleSendResult(status);
        } else if (status == 200 && dismiss) {
            // The panel was closed meanwhile; the dismissal still runs.
            Scheduler::current().schedule(2.0, nullptr, dismiss);
        }
    };
    startTask([trimmed, done] { return postFeedback(trimmed, done); });
}

// Only 200 counts: 204, 500 and no answer at all lead to the failure phase, where Send is enabled
// again.
void FeedbackView::handleSendResult(std::optional<int> status) {
    if (status == 200) {
        setPhase(Phase::success);
        // Scheduled with a delay of 2.0 instead of called here, which leaves the success screen up
        // for a while.
        if (onDismiss_) Scheduler::current().schedule(2.0, nullptr, onDismiss_);
    } else {
        setPhase(Phase::failure);
    }
}

// Setting the current phase again neither refreshes nor signals. The widgets are updated before
// the signal, so a listener finds them matching the new phase. A retry that fails again goes
// through sending, which hides the failure message in between.
void FeedbackView::setPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    refresh();
    Q_EMIT phaseChanged();
}

// Derives the widgets' state from the phase and the text alone, so it can be called at any time
// and in any order.
void FeedbackView::refresh() {
    const bool sending = phase_ == Phase::sending;
    body_->setCurrentIndex(phase_ == Phase::success ? 1 : 0);
    footer_->setVisible(phase_ != Phase::success);
    // The text cannot change while it is being sent, so after a failure the editor still holds
    // what was tried.
    editor_->setReadOnly(sending);
    editor_->setEnabled(!sending);
    failureLabel_->setVisible(phase_ == Phase::failure);
    sendButton_->setText(sending ? QStringLiteral("Sending\u2026") : QStringLiteral("Send"));
    // The same test as in send(): a text of blanks or line breaks only, such as "  \n", leaves the
    // button disabled.
    sendButton_->setEnabled(!sending && !message().trimmed().isEmpty());
}

void FeedbackView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Repeated on each show, so a panel that was hidden and opened again is ready for typing.
    editor_->setFocus(Qt::OtherFocusReason);
}

void FeedbackView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card runs from (36, 36) to (436, 336). Nothing is painted outside it, and the
    // translucent background lets what lies behind show through there and at the rounded corners.
    const QRectF card = QRectF(rect()).adjusted(cardInset, cardInset, -cardInset, -cardInset);
    QPainterPath path;
    path.addRoundedRect(card, cardRadius, cardRadius);
    // Both colours are read from the palette at each paint, so a changed palette shows with the
    // next one.
    QColor fill = palette().color(QPalette::Window);
    p.fillPath(path, fill);
    p.setPen(QPen(palette().color(QPalette::Mid), 0.5));
    p.drawPath(path);
}

}  // namespace corvane
