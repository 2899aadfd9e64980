/*
 * Shows the signed-in address, the account store's inline error and the buttons to sign in and
 * out. refresh() and refreshError() read the client and the store anew at construction and on
 * their change signals. Each showing also starts a task that asks the store to refresh, under a
 * token that hiding or destroying the widget cancels. The client and the store are held by
 * reference, so both must outlive the widget.
 */
#include "shell/settings/AccountSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "account/AccountStore.h"
#include "account/AuthClient.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVText.h"
#include "design/GlassStyle.h"
#include "design/SymbolIcons.h"
#include "design/Theme.h"

namespace corvane {

using namespace Qt::StringLiterals;
using namespace theme;

namespace {

// Takes both arguments by value, so they stay in the coroutine's frame while it waits. A destroyed
// store or a cancelled token ends it before the store is asked; the token is not read again after
// that.
QCoro::Task<> refreshWhileShown(QPointer<AccountStore> account, CancelToken appearance) {
    if (!account || appearance.isCancelled()) co_return;
    // The store asks the service at most once per signed-in user; the form
    // only waits for it, and stops waiting when it goes away.
    co_await account->refreshIfNeeded();
}

}  // namespace

AccountSettings::AccountSettings(AuthClient& auth, AccountStore& account, std::function<void()> showSignIn, QWidget* parent)
    : QWidget(parent), auth_(auth), account_(account), showSignIn_(std::move(showSignIn)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);

    auto* header = new CVText(u"Signed in as"_s, this);
    header->setFont(systemFont(11, FontWeight::Semibold));
    header->setColorRole(CVText::secondaryStyle());
    column->addWidget(header);

    auto* row = new QHBoxLayout;
    icon_ = new QLabel(this);
    row->addWidget(icon_);
    who_ = new CVText({}, this);
    who_->setFont(systemFont(13));
    row->addWidget(who_, 1);
    signIn_ = new CVButton(glass::glassButtonStyle(), u"Sign in…"_s, this);
    signIn_->setFont(systemFont(13));
    connect(signIn_, &CVButton::clicked, this, [this] { if (showSignIn_) showSignIn_(); });
    row->addWidget(signIn_);
    column->addLayout(row);

    // Between the signed-in row and sign-out, only while the store reports one.
    error_ = new CVText({}, this);
    error_->setFont(systemFont(10));
    error_->setMaxLines(0);
    // The alpha comes to 229.5, which int() cuts to 229.
    error_->setColorRole([](ColorScheme) { return QColor(0xFF, 0x3B, 0x30, int(255 * 0.9)); });
    column->addSpacing(12);
    column->addWidget(error_);

    signOut_ = new CVButton(glass::glassButtonStyle(), u"Sign out"_s, this);
    signOut_->setSymbol(u"rectangle.portrait.and.arrow.right"_s);
    signOut_->setFont(systemFont(13));
    signOut_->setForeground(QColor(0xFF, 0x3B, 0x30));
    signOut_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    signOut_->setMinimumHeight(32);
    connect(signOut_, &CVButton::clicked, this, [this] {
        // Each press runs to its end on its own; nothing waits for it.
        QPointer<AuthClient> auth(&auth_);
        // Captures a weak pointer to the client and not the widget, so the sign-out needs nothing
        // from a page that may be gone by then.
        startTask([auth]() -> QCoro::Task<> {
            if (auth) co_await auth->signOut();
        });
    });
    column->addSpacing(12);
    column->addWidget(signOut_);
    column->addStretch(1);

    connect(&auth_, &AuthClient::sessionChanged, this, &AccountSettings::refresh);
    connect(&account_, &AccountStore::inlineErrorChanged, this, &AccountSettings::refreshError);
    // The signals report only later changes, so the present state is read once here.
    refresh();
    refreshError();
}

// When QWidget's destructor runs, this class's hideEvent() can no longer be reached, so the token
// is cancelled here.
AccountSettings::~AccountSettings() { appearance_.cancel(); }

QString AccountSettings::signedInText() const { return who_->text(); }

void AccountSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appearance_.cancel();
    // A new token for each showing, since the previous one is cancelled and would end the new task
    // at once.
    appearance_ = CancelToken{};
    startTask(this, [account = QPointer<AccountStore>(&account_), appearance = appearance_]() {
        return refreshWhileShown(account, appearance);
    });
}

void AccountSettings::hideEvent(QHideEvent* event) {
    appearance_.cancel();
    QWidget::hideEvent(event);
}

void AccountSettings::refresh() {
    const auto& session = auth_.session();
    // A session without an e-mail reads as "Not signed in" and offers the sign-in button, yet
    // sign-out stays enabled because that depends on the session alone.
    const bool withEmail = session && session->email;
    who_->setText(withEmail ? *session->email : u"Not signed in"_s);
    icon_->setPixmap(symbols::pixmap(withEmail ? u"envelope.fill"_s : u"person.crop.circle.badge.questionmark"_s, 16,
                                     secondary(currentScheme()), devicePixelRatioF()));
    signIn_->setVisible(!withEmail);
    signOut_->setEnabled(session.has_value());
}

void AccountSettings::refreshError() {
    const auto error = account_.inlineError();
    error_->setText(error.value_or(QString()));
    // Follows the presence of an error and not its text, so an error with an empty string still
    // shows the label.
    error_->setVisible(error.has_value());
}

}  // namespace corvane
