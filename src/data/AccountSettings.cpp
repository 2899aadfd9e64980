/*
 * Builds a small account panel that shows who is signed in and offers signing in or out. The
 * constructor lays out the widgets once; after that, one refresh method derives their text, icon
 * and state from the auth client's session. The buttons don't touch the display themselves: it
 * changes when the client signals a new session.
 */
#include "data/AccountSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "account/AuthClient.h"
#include "core/Task.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVText.h"
#include "design/SymbolIcons.h"
#include "design/Theme.h"

namespace corvane {

using namespace Qt::StringLiterals;
using namespace theme;

AccountSettings::AccountSettings(AuthClient& auth, std::function<void()> showSignIn, QWidget* parent)
    : QWidget(parent), auth_(auth), showSignIn_(std::move(showSignIn)) {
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
    signIn_ = new CVButton(CVBorderedButtonStyle{}, u"Sign in…"_s, this);
    signIn_->setFont(systemFont(13));
    connect(signIn_, &CVButton::clicked, this, [this] { if (showSignIn_) showSignIn_(); });
    row->addWidget(signIn_);
    column->addLayout(row);
    column->addSpacing(12);

    signOut_ = new CVButton(CVBorderedButtonStyle{}, u"Sign out"_s, this);
    signOut_->setSymbol(u"rectangle.portrait.and.arrow.right"_s);
    signOut_->setFont(systemFont(13));
    signOut_->setForeground(QColor(0xFF, 0x3B, 0x30));
    signOut_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    signOut_->setMinimumHeight(32);
    connect(signOut_, &CVButton::clicked, this, [this] {
        // The task starts later from the event loop and isn't tied to this widget, so it captures
        // a guarded pointer to the client rather than `this`, and does nothing if the client is
        // gone by then.
        QPointer<AuthClient> auth(&auth_);
        startTask([auth]() -> QCoro::Task<> {
            if (auth) co_await auth->signOut();
        });
    });
    column->addWidget(signOut_);
    column->addStretch(1);

    connect(&auth_, &AuthClient::sessionChanged, this, &AccountSettings::refresh);
    // The signal only reports later changes, so the first state is filled in here.
    refresh();
}

QString AccountSettings::signedInText() const { return who_->text(); }

void AccountSettings::refresh() {
    const auto& session = auth_.session();
    // A session without an email reads as "Not signed in" and shows the sign-in button, yet
    // signing out stays enabled because that depends on the session alone.
    const bool withEmail = session && session->email;
    who_->setText(withEmail ? *session->email : u"Not signed in"_s);
    icon_->setPixmap(symbols::pixmap(withEmail ? u"envelope.fill"_s : u"person.crop.circle.badge.questionmark"_s, 16,
                                     secondary(currentScheme()), devicePixelRatioF()));
    signIn_->setVisible(!withEmail);
    signOut_->setEnabled(session.has_value());
}

}  // namespace corvane
