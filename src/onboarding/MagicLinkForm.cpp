/*
 * Runs the e-mail code sign-in as a small state machine with two views. The stage, the error and
 * the two field texts are its state; refresh() derives visibility, busy looks and enabled buttons
 * from them, and setStage adds the fade and the focus when the view changes. sendCode and
 * verifyCode check the input, set a busy stage and start a task, which waits for the client's
 * answer and then sets the next stage or an error. Editing either field runs refresh() again, so
 * the buttons follow the text.
 */
#include "onboarding/MagicLinkForm.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "account/AuthClient.h"
#include "account/MagicLinkClient.h"
#include "core/BuildConfig.h"
#include "core/Task.h"
#include "design/AccessibleRoles.h"
#include "design/Appearance.h"
#include "design/CVButton.h"
#include "core/TextClusters.h"
#include "onboarding/BusyButton.h"
#include "onboarding/FormField.h"
#include "onboarding/OnboardingStyle.h"

namespace corvane {

using namespace onboarding;

// The form's requests; each press runs its own task, none is cancelled, and
// each sets the stage and the error line by its own outcome when it ends.
struct MagicLinkFormTasks {
    // Both pointers are guarded because the form or the client can be destroyed while the request
    // is awaited. The client is told of a successful request even when the form is gone.
    static QCoro::Task<> send(QPointer<MagicLinkForm> form, QPointer<AuthClient> auth, QString address, bool isResend) {
        const auto result = co_await MagicLinkClient::sendCode(address);
        // The e-mail also carries a sign-in link: opening it now answers this request.
        if (result && auth) auth->noteSignInRequested(address);
        if (!form) co_return;
        if (result) {
            form->setStage(MagicLinkForm::Stage::code);
            // A first send starts with an empty code field; a resend keeps what was typed.
            if (!isResend) form->codeField()->clear();
        } else {
            // A failed resend ends here too, so the user is back at the address with the error
            // below it.
            form->setStage(MagicLinkForm::Stage::email);
            const auto description = result.error().localizedDescription();
            form->setInlineError(description && !description->isEmpty() ? *description : MagicLinkForm::sendFallbackText());
        }
    }

    // On success the stage stays at verifyingCode, so the button remains busy and disabled until
    // the form is replaced. A failure returns to the code stage with the typed code still in the
    // field.
    static QCoro::Task<> verify(QPointer<MagicLinkForm> form, AuthClient* auth, QString address, QString code) {
        const auto result = co_await auth->signInWithEmailCode(address, code);
        if (!form || result) co_return;  // signed in: the embedding screen moves on
        form->setStage(MagicLinkForm::Stage::code);
        const auto description = result.error().localizedDescription();
        form->setInlineError(description && !description->isEmpty() ? *description : MagicLinkForm::verifyFallbackText());
    }
};

namespace {

CVButton* plainTextButton(const QString& title, QWidget* parent) {
    auto* button = new CVButton(CVProminentButtonStyle{}, title, parent);
    button->setFont(scaledBrandFont(12));
    button->setForeground(CVText::secondaryStyle());
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

}  // namespace

MagicLinkForm::MagicLinkForm(QWidget* parent) : MagicLinkForm(AuthClient::shared(), parent) {}

// The widgets are all built before the two refresh calls at the end, which touch both views, the
// prompt and the error line. Those calls set the starting look: the e-mail view, with the send
// button disabled until a valid address is typed.
MagicLinkForm::MagicLinkForm(AuthClient& auth, QWidget* parent) : QWidget(parent), auth_(auth) {
    auto* outer = column(this, 12);
    auto* stageView = new QWidget(this);
    auto* stageColumn = column(stageView, 10);
    outer->addWidget(stageView);

    // The e-mail view.
    emailView_ = new QWidget(stageView);
    auto* emailColumn = column(emailView_, 10);
    emailField_ = new FormField(scaledBrandFont(14), QStringLiteral("you@company.com"), emailView_);
    emailField_->lineEdit()->setAccessibleName(QStringLiteral("Email address"));
    emailField_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                                                 Qt::ImhNoPredictiveText);
    send_ = new BusyButton(QStringLiteral("paperplane.fill"), QStringLiteral("Continue with &email"),
                           QStringLiteral("Sending…"), emailView_);
    emailColumn->addWidget(emailField_);
    emailColumn->addWidget(send_);
    stageColumn->addWidget(emailView_);

    // The code view.
    codeView_ = new QWidget(stageView);
    auto* codeColumn = column(codeView_, 10);
    prompt_ = new QLabel(codeView_);
    prompt_->setTextFormat(Qt::RichText);
    prompt_->setWordWrap(true);
    prompt_->setFont(scaledBrandFont(12.5));
    prompt_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont codeFont = tracked(systemFont(18, FontWeight::Semibold, FontDesign::Monospaced), 4);
    codeField_ = new FormField(codeFont, QStringLiteral("123456"), codeView_);
    codeField_->lineEdit()->setAccessibleName(QStringLiteral("Sign-in code"));
    codeField_->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    verify_ = new BusyButton(QStringLiteral("checkmark.shield.fill"), QStringLiteral("&Verify"),
                             QStringLiteral("Verifying…"), codeView_);
    auto* links = new QWidget(codeView_);
    auto* linksRow = row(links, 14);
    linksRow->setContentsMargins(0, 2, 0, 0);
    differentEmail_ = plainTextButton(QStringLiteral("← &Use a different email"), links);
    resend_ = plainTextButton(QStringLiteral("&Resend code"), links);
    linksRow->addWidget(differentEmail_);
    linksRow->addWidget(resend_);
    linksRow->addStretch(1);
    codeColumn->addWidget(prompt_);
    codeColumn->addWidget(codeField_);
    codeColumn->addWidget(verify_);
    codeColumn->addWidget(links);
    stageColumn->addWidget(codeView_);

    error_ = text(QString(), scaledBrandFont(12), errorRed, 0);
    error_->setParent(this);
    outer->addWidget(error_);

    connect(send_, &QAbstractButton::clicked, this, [this] { sendCode(false); });
    // Return does not go through the button, so the button's disabled state cannot stop it;
    // sendCode checks the address itself.
    connect(emailField_->lineEdit(), &QLineEdit::returnPressed, this, [this] { sendCode(false); });
    connect(emailField_->lineEdit(), &QLineEdit::textChanged, this, [this] {
        refreshPrompt();
        refresh();
    });
    // Filtering comes first, so that refresh() counts the characters of the cleaned text.
    connect(codeField_->lineEdit(), &QLineEdit::textChanged, this, [this] {
        filterCode();
        refresh();
    });
    connect(verify_, &QAbstractButton::clicked, this, &MagicLinkForm::verifyCode);
    connect(codeField_->lineEdit(), &QLineEdit::returnPressed, this, &MagicLinkForm::verifyCode);
    connect(differentEmail_, &QAbstractButton::clicked, this, &MagicLinkForm::useDifferentEmail);
    connect(resend_, &QAbstractButton::clicked, this, [this] { sendCode(true); });
    // The prompt's colour is stored in its palette, so it has to be set again when the scheme
    // changes.
    connect(&Appearance::instance(), &Appearance::schemeChanged, this, [this] { refreshPrompt(); });

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refreshPrompt();
    refresh();
}

QString MagicLinkForm::email() const { return emailField_->lineEdit()->text(); }
QString MagicLinkForm::code() const { return codeField_->lineEdit()->text(); }
QLineEdit* MagicLinkForm::emailField() const { return emailField_->lineEdit(); }
QLineEdit* MagicLinkForm::codeField() const { return codeField_->lineEdit(); }

bool MagicLinkForm::isEmailValid() const { return isEmailValid(email()); }

// A rough check of the shape: five is the shortest length with one character before, between and
// after the two signs. Outer blanks do not count towards it.
bool MagicLinkForm::isEmailValid(const QString& email) {
    const QString trimmed = email.trimmed();
    return trimmed.contains(u'@') && trimmed.contains(u'.') && TextClusters::count(trimmed) >= 5;
}

// Walks code points rather than UTF-16 units, so a number character stored as a surrogate pair
// stays whole. Given "12-34 567 8" it skips the dash and the blank, keeps 123456 and stops before
// the 7. Number characters other than 0 to 9 pass as well.
QString MagicLinkForm::filteredCode(const QString& value) {
    QString kept;
    int count = 0;
    for (const char32_t c : value.toUcs4()) {
        if (count == 6) break;
        if (!QChar::isNumber(c)) continue;
        kept += QString::fromUcs4(&c, 1);
        ++count;
    }
    return kept;
}

QString MagicLinkForm::sendFallbackText() {
    return QStringLiteral("We couldn't send the code. Try again, or email %1.").arg(BuildConfig::supportEmail());
}

QString MagicLinkForm::verifyFallbackText() { return QStringLiteral("That code didn't work. Try the latest email."); }

// The address is copied before the task starts, so later edits do not change the request under
// way. `isResend` only decides whether the code field is cleared on success. During a resend the
// sendingCode stage brings the e-mail view back until the answer arrives.
void MagicLinkForm::sendCode(bool isResend) {
    const QString address = email().trimmed();
    if (!isEmailValid(address)) return;
    setStage(Stage::sendingCode);
    setInlineError(std::nullopt);
    QPointer<MagicLinkForm> self(this);
    QPointer<AuthClient> auth(&auth_);
    startTask([self, auth, address, isResend] { return MagicLinkFormTasks::send(self, auth, address, isResend); });
}

// Takes the address from the e-mail field, which keeps its text while hidden. Any length other
// than six is ignored without an error, as when Return is pressed early.
void MagicLinkForm::verifyCode() {
    const QString typed = code();
    if (TextClusters::count(typed) != 6) return;
    const QString address = email().trimmed();
    setStage(Stage::verifyingCode);
    setInlineError(std::nullopt);
    QPointer<MagicLinkForm> self(this);
    AuthClient* auth = &auth_;
    startTask([self, auth, address, typed] { return MagicLinkFormTasks::verify(self, auth, address, typed); });
}

// Keeps the address in its field for editing and drops only the code and the error.
void MagicLinkForm::useDifferentEmail() {
    codeField_->lineEdit()->clear();
    setStage(Stage::email);
    setInlineError(std::nullopt);
}

void MagicLinkForm::filterCode() {
    const QString value = code();
    const QString kept = filteredCode(value);
    if (kept == value) return;  // also covers more than six numbers: filteredCode cut them
    // setText emits textChanged, so the handler runs again inside this call. It ends there because
    // filtered text filters to itself.
    codeField_->lineEdit()->setText(kept);
}

// Setting the current stage again does nothing: no signal, no fade and no move of the focus.
void MagicLinkForm::setStage(Stage stage) {
    if (stage_ == stage) return;
    const bool wasCodeView = stage_ == Stage::code || stage_ == Stage::verifyingCode;
    stage_ = stage;
    const bool isCodeView = stage_ == Stage::code || stage_ == Stage::verifyingCode;
    // The new view has to be visible before it fades in and its field takes the focus.
    refresh();
    // Going from code to verifyingCode stays on one view, so the focus is left alone; going from
    // sendingCode to code changes the view and moves it.
    if (wasCodeView != isCodeView) {
        fadeIn(isCodeView ? codeView_ : emailView_, 220);
        (isCodeView ? codeField_ : emailField_)->lineEdit()->setFocus();
    }
    // Sent last, so that listeners find the stage and the widgets already up to date.
    Q_EMIT stageChanged(stage);
}

void MagicLinkForm::setInlineError(std::optional<QString> error) {
    // Compared before the move below empties the argument. sendCode and verifyCode clear the error
    // first, so the same failure twice in a row is announced both times.
    const bool changed = error != inlineError_;
    inlineError_ = std::move(error);
    error_->setText(inlineError_.value_or(QString()));
    error_->setVisible(inlineError_.has_value());
    // Said out loud: the red line is only seen.
    if (changed && inlineError_) accessibility::announce(error_, *inlineError_);
}

// Reads the state and sets the widgets without changing the stage or the texts, so it can be
// repeated freely. Anything new that depends on the stage belongs here, or it will go stale after
// setStage.
void MagicLinkForm::refresh() {
    const bool codeStage = stage_ == Stage::code || stage_ == Stage::verifyingCode;
    emailView_->setVisible(!codeStage);
    codeView_->setVisible(codeStage);
    send_->setBusy(stage_ == Stage::sendingCode);
    send_->setEnabled(stage_ != Stage::sendingCode && isEmailValid());
    verify_->setBusy(stage_ == Stage::verifyingCode);
    verify_->setEnabled(stage_ != Stage::verifyingCode && TextClusters::count(code()) == 6);
    // Both links are blocked during a check, so neither can move the form to another stage before
    // the answer arrives.
    differentEmail_->setEnabled(stage_ != Stage::verifyingCode);
    resend_->setEnabled(stage_ != Stage::verifyingCode);
    error_->setVisible(inlineError_.has_value());
}

void MagicLinkForm::refreshPrompt() {
    // The address is shown in bold exactly as typed (blanks kept), as text:
    // nothing in it is read as markup.
    QPalette palette = prompt_->palette();
    // Only the text colour is replaced; starting from the label's own palette keeps its other
    // colours.
    palette.setColor(QPalette::WindowText, theme::secondary(theme::currentScheme()));
    prompt_->setPalette(palette);
    prompt_->setText(QStringLiteral("Enter the 6-digit code we sent to <b style=\"white-space:pre-wrap\">%1</b>")
                         .arg(email().toHtmlEscaped()));
}

}  // namespace corvane
