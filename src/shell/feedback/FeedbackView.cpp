/*
 * Builds the feedback card and carries a message from the editor to the service and its outcome
 * back to the screen. send() trims the text, enters the sending phase and starts a request; the
 * status returns through handleSendResult(), which picks success or failure. Phase changes go
 * through setPhase(), which keeps widgets, focus and the phaseChanged signal in step. refresh()
 * derives the widgets' state from the phase and the editor's text. After a success the card
 * dismisses itself two seconds later if it is still visible.
 */
#include "shell/feedback/FeedbackView.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/BuildConfig.h"
#include "core/HttpSession.h"
#include "core/Scheduler.h"
#include "core/Task.h"
#include "design/AccessibleRoles.h"
#include "design/Appearance.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVHairline.h"
#include "design/CVSpinner.h"
#include "design/CVText.h"
#include "design/GlassActionContainer.h"
#include "design/GlassStyle.h"
#include "design/Theme.h"
#include "design/SymbolView.h"

namespace corvane {
namespace {

// FeedbackPanel fixes its own size to the same 472 by 372, so a change here has to be made there
// too.
constexpr int viewWidth = 472;
constexpr int viewHeight = 372;
// Taken off on all four sides, this leaves a card of 400 by 300 in the 472 by 372 view.
constexpr int cardInset = 36;
constexpr double cardRadius = 24;
constexpr double editorRadius = 10;

CVText* text(const QString& content, const QFont& font, CVText::ColorRole role, QWidget* parent) {
    auto* label = new CVText(content, parent);
    label->setFont(font);
    label->setColorRole(std::move(role));
    return label;
}

// The editor's box: the window background at 40 % in a rounded rectangle,
// edged inside by a hairline in the separator colour.
class EditorBox : public QWidget {
public:
    explicit EditorBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = theme::currentScheme();
        p.fillPath(theme::continuousRoundedRect(QRectF(rect()), editorRadius),
                   theme::withOpacity(Appearance::palette(scheme).color(QPalette::Window), 0.4));
        // A pen 0.5 wide reaches 0.25 to each side of its path, so the path moves in by 0.25 to
        // keep the line inside the fill. The radius shrinks by the same amount, from 10 to 9.75,
        // so both curves stay parallel.
        p.strokePath(theme::continuousRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), editorRadius - 0.25),
                     QPen(CVHairline::color(scheme), 0.5));
    }
};

// Sends the message and hands the HTTP status (none without an answer) to `done`.
QCoro::Task<> postFeedback(QString message, std::function<void(std::optional<int>)> done) {
    const QString base = BuildConfig::serviceBaseUrl();
    // A missing service address is reported like a request without an answer, so the view ends in
    // failure instead of staying in the sending phase.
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
    const HttpResult result = co_await HttpSession::shared().send(std::move(request));
    // An HTTP error such as 500 is still an answer here and is passed on as its number;
    // handleSendResult() judges what it means.
    done(result ? std::optional<int>(result->status) : std::nullopt);
}

}  // namespace

// Creates the widgets for all phases up front, and later phases only show, hide or enable them.
// onDismiss may be empty, as it is tested before use. The refresh() at the end settles the first
// state: idle with an empty editor, so Send starts disabled.
FeedbackView::FeedbackView(FeedbackMode mode, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), mode_(mode), onDismiss_(std::move(onDismiss)) {
    setFixedSize(viewWidth, viewHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    const auto secondary = CVText::secondaryStyle();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(cardInset, cardInset, cardInset, cardInset);
    outer->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 14, 20, 14);
    header->setSpacing(10);
    header->addWidget(new SymbolView(QStringLiteral("envelope.and.arrow.up.fill"), 18, FontWeight::Semibold,
                                     [](ColorScheme scheme) { return theme::accent(scheme); }, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(
        accessibility::heading(text(feedbackTitle(mode), brandFont(13, FontWeight::Semibold), CVText::primaryStyle(), this)));
    titles->addWidget(text(feedbackSubtitle(mode), brandFont(11), secondary, this));
    header->addLayout(titles);
    header->addStretch(1);
    closeButton_ = new CVButton(CVHoverButtonStyle{11, true}, this);
    closeButton_->setSymbol(QStringLiteral("xmark.circle.fill"));
    closeButton_->setFont(brandFont(15));
    closeButton_->setForeground(secondary);
    closeButton_->setFixedFrame(QSize(22, 22));
    closeButton_->setToolTip(QStringLiteral("Close"));
    closeButton_->setAccessibleName(QStringLiteral("Close"));
    connect(closeButton_, &CVButton::clicked, this, [this] {
        if (onDismiss_) onDismiss_();
    });
    header->addWidget(closeButton_);
    outer->addLayout(header);

    // Body: the editor, or the success screen.
    auto* bodyHost = new QWidget(this);
    // Page 0 is the form and page 1 the success screen. refresh() selects them by number, so the
    // order of the two addWidget() calls on this layout matters.
    body_ = new QStackedLayout(bodyHost);
    auto* form = new QWidget(bodyHost);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(20, 0, 20, 8);
    formLayout->setSpacing(6);
    formLayout->addWidget(text(feedbackFieldLabel(mode), brandFont(11, FontWeight::Medium), secondary, form));
    auto* box = new EditorBox(form);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    editor_ = new QPlainTextEdit(box);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(brandFont(14));
    // Neither the viewport nor the editor fills its background, so the box painted by EditorBox
    // shows through. applySchemeToEditor() makes the base colour transparent for the same reason.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    editor_->document()->setDocumentMargin(4);
    editor_->setAccessibleName(feedbackFieldLabel(mode));
    // Tab moves on to the buttons; a tab character has no place in a message.
    editor_->setTabChangesFocus(true);
    boxLayout->addWidget(editor_);
    box->setMinimumHeight(100);
    formLayout->addWidget(box, 1);
    failureLabel_ = text(QStringLiteral("Failed to send \u2014 please try again."), brandFont(11),
                         [](ColorScheme scheme) { return theme::systemRed(scheme); }, form);
    failureLabel_->setVisible(false);
    failureLabel_->setAnnounced(true);
    formLayout->addWidget(failureLabel_);
    body_->addWidget(form);

    auto* success = new QWidget(bodyHost);
    auto* successLayout = new QVBoxLayout(success);
    successLayout->setContentsMargins(20, 0, 20, 14);
    successLayout->setSpacing(10);
    successLayout->addStretch(1);
    successLayout->addWidget(new SymbolView(QStringLiteral("checkmark.seal.fill"), 32, FontWeight::Semibold,
                                            [](ColorScheme scheme) { return theme::systemGreen(scheme); }, success),
                             0, Qt::AlignHCenter);
    successText_ = text(feedbackSuccessText(mode), brandFont(14), CVText::primaryStyle(), success);
    successText_->setAlignment(Qt::AlignHCenter);
    successLayout->addWidget(successText_, 0, Qt::AlignHCenter);
    successLayout->addStretch(1);
    body_->addWidget(success);
    outer->addWidget(bodyHost, 1);

    // Footer.
    footer_ = new QWidget(this);
    auto* footerLayout = new QHBoxLayout(footer_);
    footerLayout->setContentsMargins(20, 14, 20, 14);
    auto* actions = new GlassActionContainer(10, footer_);
    footerLayout->addWidget(actions);
    cancelButton_ = new CVButton(glass::glassButtonStyle(), QStringLiteral("&Cancel"), actions);
    sendButton_ = new CVButton(glass::glassProminentButtonStyle(), QStringLiteral("&Send"), actions);
    for (auto* b : {cancelButton_, sendButton_}) {
        b->setFont(brandFont(13, FontWeight::Semibold));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(32);  // the large control size
        // Equal stretch together with the expanding size policy lets both buttons share the row's
        // width.
        actions->contentLayout()->addWidget(b, 1);
    }
    // While sending, the Send label is a small spinner.
    sendSpinner_ = new CVSpinner(CVSpinner::inButton(14, Qt::white), sendButton_);
    sendSpinner_->hide();
    connect(cancelButton_, &CVButton::clicked, this, [this] {
        if (onDismiss_) onDismiss_();
    });
    connect(sendButton_, &CVButton::clicked, this, &FeedbackView::send);
    // Each edit re-evaluates whether Send is enabled. The phase is left as it is, so after a
    // failure the failure text stays while the user edits and goes when the next send starts.
    connect(editor_, &QPlainTextEdit::textChanged, this, &FeedbackView::refresh);
    // Qt reports the main Return key and the keypad's Enter as different keys, so each needs its
    // own Ctrl shortcut.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (sendButton_->isEnabled()) send();
        });
    }
    outer->addWidget(footer_);
    Appearance::follow(editor_, [this](ColorScheme scheme) { applySchemeToEditor(scheme); });
    refresh();
}

// Static, so FeedbackPanel can work out its visible area from a size alone. paintEvent() draws the
// same path, which keeps the drawn card and the window's visible area in agreement.
QPainterPath FeedbackView::cardShape(const QSize& viewSize) {
    return theme::continuousRoundedRect(QRectF(QPointF(0, 0), QSizeF(viewSize)).adjusted(cardInset, cardInset, -cardInset, -cardInset),
                                        cardRadius);
}

void FeedbackView::applySchemeToEditor(ColorScheme scheme) {
    QPalette palette = editor_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme::primary(scheme));
    // Has to come after the call above: setColor() without a group writes the text colour for all
    // groups and would overwrite this one. It shows while sending, when refresh() disables the
    // editor.
    palette.setColor(QPalette::Disabled, QPalette::Text, theme::secondary(scheme));
    editor_->setPalette(palette);
}

QString FeedbackView::message() const { return editor_->toPlainText(); }
// Setting the text fires textChanged, so Send is re-evaluated just as for typed text.
void FeedbackView::setMessage(const QString& text) { editor_->setPlainText(text); }

// Does nothing for blank text or while a request is under way, so a second call cannot send the
// message twice at once. Text such as "  hi  " goes out as "hi", while the editor keeps its
// spaces.
void FeedbackView::send() {
    const QString trimmed = message().trimmed();
    if (trimmed.isEmpty() || phase_ == Phase::sending) return;
    // Entered before the task starts, so an answer that comes at once, as may happen without a
    // service address, is not overwritten by the sending phase.
    setPhase(Phase::sending);
    // The request can outlast the view. The weak pointer turns a late answer into a no-op once the
    // view is destroyed.
    QPointer<FeedbackView> self(this);
    // A panel closed meanwhile is not dismissed again: by then the same
    // window may show a new panel with the user's next draft.
    std::function<void(std::optional<int>)> done = [self](std::optional<int> status) {
        if (self) self->handleSendResult(status);
    };
    // This lambda only returns the coroutine and is not one itself. postFeedback() takes both
    // arguments by value, so they live in its own frame across the wait.
    startTask([trimmed, done] { return postFeedback(trimmed, done); });
}

void FeedbackView::handleSendResult(std::optional<int> status) {
    // An empty optional never equals 200, so no answer leads to failure, as do statuses such as
    // 201 or 500.
    if (status == 200) {
        setPhase(Phase::success);
        // Only while this panel is still on screen: once it was closed the
        // window may already show a new panel with the user's next draft.
        if (onDismiss_) {
            QPointer<FeedbackView> self(this);
            // Visibility is tested when the timer fires, not now, so a card hidden within the two
            // seconds is left alone. The callback is a copy, so it does not depend on the view's
            // member while the view is being dismissed.
            Scheduler::current().schedule(2.0, this, [self, dismiss = onDismiss_] {
                if (self && self->isVisible()) dismiss();
            });
        }
    } else {
        setPhase(Phase::failure);
    }
}

void FeedbackView::setPhase(Phase phase) {
    // Setting the current phase again moves no focus, announces nothing and emits no signal.
    if (phase_ == phase) return;
    phase_ = phase;
    // Must run before the focus moves below: the editor is disabled while sending, and Qt does not
    // give focus to a disabled widget.
    refresh();
    // The keyboard goes where the next action is: back to the message after
    // a failure (sending took it to Cancel), to Close on the success screen,
    // the one control left there.
    if (phase_ == Phase::failure) editor_->setFocus(Qt::OtherFocusReason);
    else if (phase_ == Phase::success) closeButton_->setFocus(Qt::OtherFocusReason);
    if (phase_ == Phase::success) accessibility::announce(successText_, successText_->text());
    // Emitted last, so a listener that reads the view finds the new phase and the widgets already
    // matching it.
    Q_EMIT phaseChanged();
}

// Recomputes everything from phase_ and the editor's text and keeps no state of its own, so it can
// be called repeatedly. A new phase-dependent widget belongs here, not in the code that changes
// the phase.
void FeedbackView::refresh() {
    const bool sending = phase_ == Phase::sending;
    body_->setCurrentIndex(phase_ == Phase::success ? 1 : 0);
    footer_->setVisible(phase_ != Phase::success);
    editor_->setReadOnly(sending);
    editor_->setEnabled(!sending);
    failureLabel_->setVisible(phase_ == Phase::failure);
    sendButton_->setText(sending ? QString() : QStringLiteral("&Send"));
    // The visible label is empty while the spinner shows, so the accessible name is set separately
    // to keep telling screen readers what the button is doing.
    sendButton_->setAccessibleName(sending ? QStringLiteral("Sending\u2026") : QStringLiteral("Send"));
    // Uses the same trimming as send(): a message of only spaces and line breaks counts as empty
    // and leaves Send disabled.
    sendButton_->setEnabled(!sending && !message().trimmed().isEmpty());
    sendSpinner_->setVisible(sending);
    placeSpinner();
}

void FeedbackView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Done at each showing, so the user can type without clicking into the editor first.
    editor_->setFocus(Qt::OtherFocusReason);
}

void FeedbackView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSpinner();
}

// No layout manages the spinner, so it is centred by hand in the button's own coordinates and must
// be placed again when sizes change. With a size hint of 14 by 14 and a button of 100 by 32,
// integer rounding puts its top left corner at (43, 9).
void FeedbackView::placeSpinner() {
    QRect box(QPoint(0, 0), sendSpinner_->sizeHint());
    box.moveCenter(sendButton_->rect().center());
    sendSpinner_->setGeometry(box);
}

void FeedbackView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    glass::paintGlassCardBackground(p, cardShape(size()), this);
}

}  // namespace corvane
