/*
 * Lays out the account page as two cards and an error line, and fills them from the auth client
 * and the account store. Data flows one way: signals of either object lead to refreshContent(),
 * which reads everything again instead of tracking what changed. Signing out and refreshing on
 * show are handed to the static steps of AccountSettingsForm, which run as tasks of their own. The
 * page holds both objects by reference, so they must outlive it.
 */
#include "shell/settings/CVAccountView.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "account/AccountStore.h"
#include "account/AuthClient.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVCardStyle.h"
#include "design/CVText.h"
#include "design/EmailNames.h"
#include "design/GlassStyle.h"
#include "shell/settings/AccountSettingsForm.h"
#include "shell/settings/AccountTexts.h"
#include "shell/widgets/InitialsAvatar.h"
#include "shell/settings/PageFrame.h"
#include "shell/widgets/ShellStyle.h"
#include "shell/widgets/ShowTask.h"

namespace corvane {

using namespace Qt::StringLiterals;

CVAccountView::CVAccountView(AuthClient& auth, AccountStore& account, QWidget* parent)
    : QWidget(parent), auth_(auth), account_(account) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new PageFrame(u"Account"_s, {});
    layout->addWidget(frame);
    QVBoxLayout* column = frame->column();

    // Profile card.
    auto* profile = new CVCardStyle(18, 14);
    auto* profileRow = new QHBoxLayout;
    profileRow->setSpacing(14);
    avatar_ = new InitialsAvatar(48, 17);
    profileRow->addWidget(avatar_, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    // Gets no font or text here; refreshContent() passes it to ShellStyle::setNameLine() together
    // with the loaded flag.
    name_ = new CVText;
    profileAddress_ = ShellStyle::text({}, 12.5, FontWeight::Regular, true);
    names->addWidget(name_);
    names->addWidget(profileAddress_);
    profileRow->addLayout(names, 1);
    profile->contentLayout()->addLayout(profileRow);
    column->addWidget(profile);

    // Session card.
    auto* session = new CVCardStyle(18, 14);
    auto* sessionRow = new QHBoxLayout;
    sessionRow->setSpacing(16);
    auto* sessionTexts = new QVBoxLayout;
    sessionTexts->setSpacing(3);
    sessionTexts->addWidget(ShellStyle::text(u"Signed in on this computer"_s, 13, FontWeight::Medium, false));
    sessionAddress_ = ShellStyle::text({}, 12, FontWeight::Regular, true);
    sessionTexts->addWidget(sessionAddress_);
    sessionRow->addLayout(sessionTexts, 1);
    sessionRow->addSpacing(8);
    signOut_ = new CVButton(glass::glassButtonStyle(), u"Sign &Out…"_s);
    signOut_->setFont(brandFont(13));
    signOut_->setForeground(&ShellStyle::destructiveLabel);
    connect(signOut_, &CVButton::clicked, this, [this] {
        // The task may still run after this page is gone, so it captures a guarded pointer to the
        // client and not `this`. The pointer turns null if the client is destroyed first.
        QPointer<AuthClient> auth(&auth_);
        AccountSettingsForm::startMainActorTask([auth] { return AccountSettingsForm::signOutAction(auth); });
    });
    sessionRow->addWidget(signOut_, 0, Qt::AlignVCenter);
    session->contentLayout()->addLayout(sessionRow);
    column->addWidget(session);

    error_ = new CVText;
    error_->setFont(brandFont(11));
    error_->setMaxLines(0);
    error_->setAnnounced(true);
    error_->setColorRole([](ColorScheme) { return ShellStyle::errorRed(); });
    column->addWidget(error_);

    // The page shows no history, output style or model tier value, yet those signals also cause a
    // fresh read. That read includes isProfileLoaded(), which has no connection of its own here.
    connect(&auth_, &AuthClient::sessionChanged, this, &CVAccountView::refreshContent);
    connect(&account_, &AccountStore::displayNameChanged, this, &CVAccountView::refreshContent);
    connect(&account_, &AccountStore::historyEnabledChanged, this, &CVAccountView::refreshContent);
    connect(&account_, &AccountStore::outputStyleChanged, this, &CVAccountView::refreshContent);
    connect(&account_, &AccountStore::modelTierChanged, this, &CVAccountView::refreshContent);
    connect(&account_, &AccountStore::inlineErrorChanged, this, &CVAccountView::refreshContent);
    // Fills the labels created empty above, and hides the error line if the store has no error,
    // before the page is first shown.
    refreshContent();
    QPointer<AccountStore> store(&account_);
    // The task object is a child of the page and goes away with it. The lambda ignores the cancel
    // token, so the refresh step is not told of a cancellation.
    new ShowTask(this, [store](CancelToken) { return AccountSettingsForm::refreshOnAppear(store); });
}

QString CVAccountView::profileName() const {
    return AccountTexts::profileName(account_.displayName(), auth_.session());
}

QString CVAccountView::initialsText() const { return avatar_->initials(); }
QString CVAccountView::nameLineText() const { return name_->text(); }
// Asks the store and not the label, so the answer can be ahead of nameLineText() until
// refreshContent() has run.
bool CVAccountView::nameLineIsLoading() const { return !account_.isProfileLoaded(); }
QString CVAccountView::profileAddressText() const { return profileAddress_->text(); }
QString CVAccountView::sessionAddressText() const { return sessionAddress_->text(); }

std::optional<QString> CVAccountView::errorText() const {
    // isHidden() reports the line's own hidden flag, so an error is returned even while the page
    // itself is not on screen.
    if (error_->isHidden()) return std::nullopt;
    return error_->text();
}

void CVAccountView::refreshContent() {
    const auto& session = auth_.session();
    // The initials come from the address, not the display name, so a new display name leaves the
    // avatar as it was.
    avatar_->setInitials(initialsFromEmail(AccountTexts::email(session)));
    ShellStyle::setNameLine(name_, account_.isProfileLoaded(), profileName());
    const QString address = AccountTexts::addressLine(session);
    profileAddress_->setText(address);
    sessionAddress_->setText(address);
    signOut_->setEnabled(session.has_value());
    const auto error = account_.inlineError();
    error_->setText(error.value_or(QString()));
    // Visibility follows the presence of an error and not its text: an error with an empty string
    // would still show the line.
    error_->setVisible(error.has_value());
}

}  // namespace corvane
