/*
 * Lays out the account settings as grouped boxes for the signed-in user, the store's error and
 * sign-out. updateSession() and updateError() fill the widgets at construction and again on
 * signals from the client and the store. The public getters read their answers back from those
 * widgets, not from the client or the store. Signing out and refreshing run as coroutines that
 * hold weak pointers, but the form itself keeps plain references, so the client and the store must
 * outlive it.
 */
#include "shell/settings/AccountSettingsForm.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "account/AccountStore.h"
#include "account/AuthClient.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVCardStyle.h"
#include "design/CVText.h"
#include "design/GlassStyle.h"
#include "shell/settings/AccountTexts.h"
#include "shell/widgets/ShellStyle.h"
#include "shell/widgets/ShowTask.h"
#include "design/SymbolView.h"

namespace corvane {

using namespace Qt::StringLiterals;

namespace {

// One group of the form: an optional header over a rounded box.
QWidget* formSection(const QString& header, QWidget* content, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // An empty header adds no title row, so the box sits at the very top, as in the error and
    // sign-out groups.
    if (!header.isEmpty()) {
        auto* title = ShellStyle::text(header, 11, FontWeight::Semibold, true);
        title->setContentsMargins(10, 0, 0, 0);
        column->addWidget(title);
    }
    // Made without a parent: adding it to the section's layout below gives it one, and the section
    // then owns it.
    auto* box = new CVCardStyle(12, 10);
    box->contentLayout()->addWidget(content);
    column->addWidget(box);
    return section;
}

}  // namespace

AccountSettingsForm::AccountSettingsForm(AuthClient& auth, AccountStore& account, std::function<void()> showMainWindow,
                                         QWidget* parent)
    : QWidget(parent), auth_(auth), account_(account), showMainWindow_(std::move(showMainWindow)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    // Starts without a symbol; updateSession() sets one before the constructor ends.
    icon_ = new SymbolView({}, 13, FontWeight::Regular, theme::secondary);
    rowLayout->addWidget(icon_);
    who_ = ShellStyle::text({}, 13, FontWeight::Regular, false);
    rowLayout->addWidget(who_, 1);
    signIn_ = new CVButton(glass::glassButtonStyle(), u"Sign &in…"_s);
    signIn_->setFont(brandFont(13));
    connect(signIn_, &CVButton::clicked, this, [this] {
        if (showMainWindow_) showMainWindow_();
    });
    rowLayout->addWidget(signIn_);
    column->addWidget(formSection(u"Signed in as"_s, row, this));

    error_ = new CVText;
    error_->setFont(brandFont(11));
    error_->setMaxLines(0);
    error_->setAnnounced(true);
    error_->setColorRole([](ColorScheme) { return ShellStyle::errorRed(); });
    // The whole group is kept, because hiding only the text would leave an empty box on the form.
    errorSection_ = formSection({}, error_, this);
    column->addWidget(errorSection_);

    signOut_ = new CVButton(glass::glassButtonStyle(), u"Sign &out"_s);
    signOut_->setSymbol(u"rectangle.portrait.and.arrow.right"_s);
    signOut_->setFont(brandFont(13));
    signOut_->setForeground(&ShellStyle::destructiveLabel);
    signOut_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    signOut_->setMinimumHeight(32);
    connect(signOut_, &CVButton::clicked, this, [this] {
        // The task gets a weak pointer to the client and not the form, since the form may be gone
        // while sign-out is still waiting.
        QPointer<AuthClient> auth(&auth_);
        startMainActorTask([auth] { return signOutAction(auth); });
    });
    column->addWidget(formSection({}, signOut_, this));
    column->addStretch(1);

    connect(&auth_, &AuthClient::sessionChanged, this, &AccountSettingsForm::updateSession);
    connect(&account_, &AccountStore::inlineErrorChanged, this, &AccountSettingsForm::updateError);
    // Both signals report only later changes, so the first state is filled in by hand.
    updateSession();
    updateError();
    QPointer<AccountStore> store(&account_);
    // The token is ignored: refreshOnAppear() has no step after its wait that a cancelled showing
    // would need to skip.
    new ShowTask(this, [store](CancelToken) { return refreshOnAppear(store); });
}

// Wraps the step in a coroutine that waits for it to end. The step must not be empty, because
// calling an empty std::function throws.
void AccountSettingsForm::startMainActorTask(std::function<QCoro::Task<>()> step) {
    startTask([step = std::move(step)]() -> QCoro::Task<> { co_await step(); });
}

// The pointer is a by-value parameter, so it lives in the coroutine's frame. It is tested when the
// body runs, and a client destroyed before then makes this a no-op.
QCoro::Task<> AccountSettingsForm::signOutAction(QPointer<AuthClient> auth) {
    if (auth) co_await auth->signOut();
}

QCoro::Task<> AccountSettingsForm::refreshOnAppear(QPointer<AccountStore> account) {
    if (account) co_await account->refreshIfNeeded();
}

QString AccountSettingsForm::signedInText() const { return who_->text(); }

// isHidden() tells whether the button itself was hidden. isVisible() would also be false whenever
// the form is not on screen, even with no e-mail to show.
bool AccountSettingsForm::showsSignInButton() const { return !signIn_->isHidden(); }

std::optional<QString> AccountSettingsForm::errorText() const {
    // The section's state stands for the presence of an error, so an error with empty text comes
    // back as an empty string and not as nullopt.
    if (errorSection_->isHidden()) return std::nullopt;
    return error_->text();
}

void AccountSettingsForm::updateSession() {
    // Text, icon and the sign-in button depend on the e-mail, sign-out on the session itself. If a
    // session exists but gives no e-mail, both buttons can be used.
    const auto email = AccountTexts::email(auth_.session());
    who_->setText(email.value_or(AccountTexts::notSignedIn()));
    icon_->setSymbolName(email ? u"envelope.fill"_s : u"person.crop.circle.badge.questionmark"_s);
    signIn_->setVisible(!email);
    signOut_->setEnabled(auth_.session().has_value());
}

void AccountSettingsForm::updateError() {
    const auto error = account_.inlineError();
    // Shown before the new text is set, so the text is announced as it shows.
    errorSection_->setVisible(error.has_value());
    error_->setText(error.value_or(QString()));
}

}  // namespace corvane
