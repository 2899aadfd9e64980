/*
 * Builds the settings panel once, in two columns, and then keeps its widgets in step with the auth
 * client and the account store. Their change signals lead to refreshContent, which copies the
 * session and the store's state into the existing widgets. User actions go the other way: saving
 * and signing out run as coroutines on the store or the auth client, and their results reach the
 * widgets through those signals. The name field stands apart, as its text is a draft that
 * refreshContent leaves alone.
 */
#include "shell/settings/SettingsPopup.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "account/AccountStore.h"
#include "account/AuthClient.h"
#include "core/Task.h"
#include "core/UserDefaults.h"
#include "design/AccessibleRoles.h"
#include "design/ClearScrollArea.h"
#include "design/CVSpinner.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVCardStyle.h"
#include "design/CVLogoMark.h"
#include "design/CVText.h"
#include "design/EmailNames.h"
#include "design/GlassStyle.h"
#include "shell/settings/AccountTexts.h"
#include "shell/settings/DisplayNameField.h"
#include "pages/Divider.h"
#include "shell/widgets/InitialsAvatar.h"
#include "shell/widgets/NavRow.h"
#include "shell/widgets/SegmentedControl.h"
#include "shell/widgets/ShellStyle.h"
#include "shell/widgets/ShowTask.h"
#include "shell/widgets/Wordmark.h"

namespace corvane {

using namespace Qt::StringLiterals;

namespace {

// The panel without its shadow, and the most it may give up on each axis: 920 by 640 can shrink to
// 760 by 520.
constexpr QSize kPanelSize(920, 640);
constexpr QSize kShrinkRoom(160, 120);

// The title and subtitle over a control, at most 360 points wide.
QWidget* fieldLabel(const QString& title, const QString& subtitle) {
    auto* block = new QWidget;
    block->setMaximumWidth(360);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(ShellStyle::text(title, 13.5, FontWeight::Semibold, false));
    auto* sub = ShellStyle::text(subtitle, 12, FontWeight::Regular, true);
    sub->setMaxLines(0);
    column->addWidget(sub);
    return block;
}

CVCardStyle* card(qreal padding, QLayout* content) {
    auto* c = new CVCardStyle(padding, 14);
    c->contentLayout()->addLayout(content);
    return c;
}

}  // namespace

// `auth` and `account` are kept as references and read unchecked in refreshContent, so both must
// outlive the popup. The section is only stored at first; the refreshContent call at the end marks
// its row and fills the header.
SettingsPopup::SettingsPopup(Binding<bool> isPresented, SettingsSection section, AuthClient& auth,
                             AccountStore& account, QWidget* parent)
    : CVSolidModalSlabStyle(24, parent), isPresented_(std::move(isPresented)), section_(section), auth_(auth),
      account_(account) {
    const QMarginsF room = shadowRoom();
    // The panel's frame; in a window too small to hold it (the window's minimum
    // size leaves no room for the shadow) it gives up the difference rather
    // than spill over the window's edges.
    const QSize full(kPanelSize.width() + qCeil(room.left()) + qCeil(room.right()),
                     kPanelSize.height() + qCeil(room.top()) + qCeil(room.bottom()));
    // sizeHint returns this maximum, so the popup asks for the full frame and yields only down to
    // the minimum. With shadow margins of 30 left and right, 20 above and 40 below, `full` is 980
    // by 700 and the minimum 820 by 580. The content margins do not shrink, which then leaves the
    // panel 760 by 520.
    setMaximumSize(full);
    setMinimumSize(full - kShrinkRoom);
    contentLayout()->setContentsMargins(qCeil(room.left()), qCeil(room.top()), qCeil(room.right()),
                                        qCeil(room.bottom()));
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    // Both builders must come before the setText, connect and refreshContent calls below, which
    // use the widgets they create without null checks.
    row->addWidget(buildLeftColumn());
    row->addWidget(buildRightColumn(), 1);
    contentLayout()->addLayout(row);

    // The field starts with the name the store holds now.
    nameField_->setText(account_.displayName());

    connect(&auth_, &AuthClient::sessionChanged, this, &SettingsPopup::refreshContent);
    // These signals share one handler, as refreshContent rereads everything instead of asking what
    // changed. The braced list needs a single type, so only store signals with the same parameters
    // fit in it.
    for (auto signal : {&AccountStore::historyEnabledChanged, &AccountStore::outputStyleChanged,
                        &AccountStore::modelTierChanged, &AccountStore::inlineErrorChanged, &AccountStore::isSavingChanged})
        connect(&account_, signal, this, &SettingsPopup::refreshContent);
    // A new name also has to reach the field, which refreshContent does not touch.
    connect(&account_, &AccountStore::displayNameChanged, this, [this] {
        refreshContent();
        syncDisplayNameDraft(account_.displayName());
    });
    connect(nameField_, &QLineEdit::textChanged, this, &SettingsPopup::refreshSaveButton);

    QPointer<SettingsPopup> self(this);
    QPointer<AccountStore> store(&account_);
    // The popup or the store may be destroyed while the refresh is awaited. The lambda therefore
    // holds QPointers rather than `this` and tests them, and the token, after the await; a
    // cancelled task leaves the field as it is.
    appearTask_ = new ShowTask(this, [self, store](CancelToken token) -> QCoro::Task<> {
        if (store) co_await store->refreshIfNeeded();
        if (self && store && !token.isCancelled()) self->syncDisplayNameDraft(store->displayName());
    });
    refreshContent();
}

QString SettingsPopup::versionLabel() {
    const QString version = QCoreApplication::applicationVersion();
    return u"Quillory "_s + (version.isEmpty() ? u"1.0"_s : version);
}

AppearancePreference SettingsPopup::appearanceSelection() {
    const QString raw = UserDefaults::standard().string(AppearancePreference::defaultsKey, u"system"_s);
    return AppearancePreference::fromRawValue(raw).value_or(AppearancePreference::System);
}

void SettingsPopup::setAppearanceSelection(AppearancePreference preference) {
    UserDefaults::standard().setString(AppearancePreference::defaultsKey, preference.rawValue());
    AppearancePreference::apply(preference);
}

QWidget* SettingsPopup::buildLeftColumn() {
    auto* column = new QWidget;
    column->setFixedWidth(228);
    auto* outer = new QHBoxLayout(column);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* stack = new QVBoxLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* brand = new QHBoxLayout;
    brand->setContentsMargins(20, 24, 20, 18);
    brand->setSpacing(9);
    brand->addWidget(new CVLogoMark(32));
    brand->addWidget(new Wordmark(19));
    brand->addStretch(1);
    stack->addLayout(brand);

    auto* list = new QVBoxLayout;
    list->setSpacing(4);
    QFont headingFont = brandFont(10, FontWeight::Bold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    auto* heading = new CVText(u"Account"_s.toUpper());
    heading->setFont(headingFont);
    heading->setColorRole(CVText::tertiaryStyle());
    auto* headingInset = new QHBoxLayout;
    headingInset->setContentsMargins(20, 6, 20, 4);
    headingInset->addWidget(heading);
    list->addLayout(headingInset);
    // Each click handler captures its section by value, since the loop variable is gone when the
    // click comes. refreshContent walks the pairs in rows_ to highlight the current section, so a
    // row left out of that list would never be marked.
    for (SettingsSection s : allSettingsSections()) {
        NavRow::Metrics metrics{14, 13.5, 10, QMargins(12, 8, 12, 8), true};
        auto* navRow = new NavRow(symbol(s), title(s), metrics);
        connect(navRow, &CVButton::clicked, this, [this, s] { setSection(s); });
        auto* inset = new QHBoxLayout;
        inset->setContentsMargins(10, 0, 10, 0);
        inset->addWidget(navRow);
        list->addLayout(inset);
        rows_.append({s, navRow});
    }
    stack->addLayout(list);
    stack->addStretch(1);
    stack->addSpacing(12);
    auto* version = ShellStyle::text(versionLabel(), 10.5, FontWeight::Regular, false);
    version->setColorRole(CVText::tertiaryStyle());
    auto* versionInset = new QHBoxLayout;
    versionInset->setContentsMargins(20, 0, 20, 18);
    versionInset->addWidget(version);
    stack->addLayout(versionInset);

    outer->addLayout(stack, 1);
    outer->addWidget(new pages::Divider(Qt::Vertical, pages::Divider::neutral(0.08, 0.07)));
    return column;
}

// The header and the rule sit outside the scroll area, so the title and the close button stay put
// while the cards scroll. Title and subtitle are created empty and get their text from
// refreshContent.
QWidget* SettingsPopup::buildRightColumn() {
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(28, 24, 28, 18);
    header->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    QFont titleFont = brandFont(22, FontWeight::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    title_ = accessibility::heading(new CVText);
    title_->setFont(titleFont);
    subtitle_ = ShellStyle::text({}, 12.5, FontWeight::Regular, true);
    subtitle_->setMaxLines(0);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    header->addSpacing(8);
    close_ = new CVButton(CVHoverButtonStyle{8, true});
    close_->setSymbol(u"xmark"_s);
    close_->setFont(brandFont(11, FontWeight::Semibold));
    close_->setForeground(theme::secondary);
    close_->setFixedFrame(QSize(28, 28));
    close_->setToolTip(u"Close"_s);
    // Only the bound value changes here: the popup neither hides nor deletes itself, which is left
    // to the owner of the binding.
    connect(close_, &CVButton::clicked, this, [this] { isPresented_.set(false); });
    header->addWidget(close_, 0, Qt::AlignTop);
    stack->addLayout(header);

    auto* rule = new QHBoxLayout;
    rule->setContentsMargins(20, 0, 20, 0);
    rule->addWidget(new pages::Divider(Qt::Horizontal, pages::Divider::neutral(0.08, 0.07)));
    stack->addLayout(rule);

    auto* scroll = clearScrollArea(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(28, 20, 28, 28);
    bodyColumn->setSpacing(18);
    bodyColumn->addWidget(buildAccountBody());
    error_ = ShellStyle::text({}, 12, FontWeight::Regular, false);
    error_->setMaxLines(0);
    error_->setAnnounced(true);
    error_->setColorRole([](ColorScheme) { return ShellStyle::errorRed(); });
    bodyColumn->addWidget(error_);
    bodyColumn->addStretch(1);
    setClearContent(scroll, body);
    stack->addWidget(scroll, 1);
    return column;
}

QWidget* SettingsPopup::buildAccountBody() {
    auto* body = new QWidget;
    auto* cards = new QVBoxLayout(body);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(16);

    // Profile.
    auto* profile = new QHBoxLayout;
    profile->setSpacing(14);
    avatar_ = new InitialsAvatar(50, 17);
    profile->addWidget(avatar_);
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    nameLine_ = new CVText;
    profileEmail_ = ShellStyle::text({}, 12.5, FontWeight::Regular, true);
    names->addWidget(nameLine_);
    names->addWidget(profileEmail_);
    profile->addLayout(names, 1);
    profile->addSpacing(8);
    cards->addWidget(card(18, profile));

    // Display name.
    auto* nameCard = new QVBoxLayout;
    nameCard->setSpacing(12);
    nameCard->addWidget(fieldLabel(u"Display name"_s, u"Shown on your account. Optional."_s));
    auto* nameArea = new QWidget;
    // A stacked layout sizes itself to the larger of its pages, so swapping the editor for the
    // loading row does not move the cards below. The loading page also keeps the field out of
    // reach until the profile has loaded.
    nameStack_ = new QStackedLayout(nameArea);
    nameEditor_ = new QWidget;
    auto* editorRow = new QHBoxLayout(nameEditor_);
    editorRow->setContentsMargins(0, 0, 0, 0);
    editorRow->setSpacing(10);
    nameField_ = new DisplayNameField;
    editorRow->addWidget(nameField_, 1);
    save_ = new CVButton(glass::glassButtonStyle(), u"&Save"_s);
    save_->setFont(brandFont(13));
    connect(save_, &CVButton::clicked, this, &SettingsPopup::saveDisplayName);
    editorRow->addWidget(save_);
    nameLoading_ = new QWidget;
    nameLoading_->setFixedHeight(34);
    auto* loadingRow = new QHBoxLayout(nameLoading_);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    auto* spinner = new CVSpinner(CVSpinner::large());
    spinner->setFixedSize(16, 16);
    loadingRow->addWidget(spinner);
    loadingRow->addWidget(ShellStyle::text(u"Loading your profile…"_s, 12, FontWeight::Regular, true));
    loadingRow->addStretch(1);
    nameStack_->addWidget(nameEditor_);
    nameStack_->addWidget(nameLoading_);
    nameCard->addWidget(nameArea);
    cards->addWidget(card(16, nameCard));

    // Appearance.
    auto* appearanceCard = new QVBoxLayout;
    appearanceCard->setSpacing(12);
    appearanceCard->addWidget(fieldLabel(u"Appearance"_s, u"Choose light, dark, or follow your desktop."_s));
    // The segment index doubles as the preference: it is set from the numeric value and turned
    // back through allCases(). The labels, the values and the order of allCases() must agree, so
    // index 1 has to mean Light in all three. The picker reads the stored value once, here;
    // refreshContent does not update it.
    appearance_ = new SegmentedControl({u"System"_s, u"Light"_s, u"Dark"_s});
    appearance_->setMaximumWidth(240);
    appearance_->setAccessibleName(u"Appearance"_s);
    appearance_->setCurrentIndex(int(appearanceSelection().value()));
    connect(appearance_, &SegmentedControl::activated, this, [](int index) {
        setAppearanceSelection(AppearancePreference::allCases().value(index));
    });
    appearanceCard->addWidget(appearance_);
    cards->addWidget(card(16, appearanceCard));

    // Session.
    auto* session = new QHBoxLayout;
    session->setSpacing(16);
    auto* sessionTexts = new QVBoxLayout;
    sessionTexts->setSpacing(3);
    sessionTexts->addWidget(ShellStyle::text(u"Signed in on this computer"_s, 13.5, FontWeight::Medium, false));
    sessionEmail_ = ShellStyle::text({}, 12, FontWeight::Regular, true);
    sessionTexts->addWidget(sessionEmail_);
    session->addLayout(sessionTexts, 1);
    session->addSpacing(8);
    signOut_ = new CVButton(glass::glassButtonStyle(), u"Sign &Out…"_s);
    signOut_->setFont(brandFont(13));
    signOut_->setForeground(&ShellStyle::destructiveLabel);
    connect(signOut_, &CVButton::clicked, this, &SettingsPopup::signOut);
    session->addWidget(signOut_);
    cards->addWidget(card(16, session));
    return body;
}

// Only the highlighted row and the header texts depend on the section; the body is built once and
// stays the account body. section_ must be set first, as refreshContent reads it.
void SettingsPopup::setSection(SettingsSection section) {
    section_ = section;
    refreshContent();
}

QString SettingsPopup::profileDisplayName() const {
    return AccountTexts::profileNameTrimmingBlanks(account_.displayName(), auth_.session());
}

// Focus stands for typing in progress. A name that arrives then is dropped, not queued: the draft
// stays until a later call finds the field without focus.
void SettingsPopup::syncDisplayNameDraft(const QString& name) {
    if (nameField_->hasFocus()) return;
    nameField_->setText(name);
}

// The task may run when the popup is already gone, so store and field are held weakly and checked
// first. The text is passed on as typed, outer blanks included; the trimming in refreshSaveButton
// only decides whether the button is enabled.
void SettingsPopup::saveDisplayName() {
    QPointer<AccountStore> store(&account_);
    QPointer<DisplayNameField> field(nameField_);
    // The name is read when the task runs, as the field then stands.
    startTask([store, field]() -> QCoro::Task<> {
        if (!store || !field) co_return;
        co_await store->saveDisplayName(field->text());
    });
}

// The task takes a copy of the binding, so closing needs neither `this` nor the auth client: the
// popup may be gone after the await, and false is written even if `auth` is null. Sign-out is
// awaited first, so this write comes only once it has finished.
void SettingsPopup::signOut() {
    QPointer<AuthClient> auth(&auth_);
    startTask([auth, isPresented = isPresented_]() -> QCoro::Task<> {
        if (auth) co_await auth->signOut();
        isPresented.set(false);
    });
}

QString SettingsPopup::nameLineText() const { return nameLine_->text(); }
QString SettingsPopup::emailLineText() const { return profileEmail_->text(); }
QString SettingsPopup::initialsText() const { return avatar_->initials(); }
bool SettingsPopup::showsNameField() const { return nameStack_->currentWidget() == nameEditor_; }
QString SettingsPopup::headerTitle() const { return title_->text(); }
QString SettingsPopup::headerSubtitle() const { return subtitle_->text(); }

// isHidden reports the label's own flag, so this also works before the popup is on screen, when
// isVisible would be false. An error with empty text gives an empty string, not nullopt.
std::optional<QString> SettingsPopup::errorText() const {
    if (error_->isHidden()) return std::nullopt;
    return error_->text();
}

// Rereads the whole state each time, so it can run after any change. The name field has to stay
// out of it: a saving or error signal would otherwise replace what the user has typed.
void SettingsPopup::refreshContent() {
    for (const auto& [s, navRow] : rows_) navRow->setActive(s == section_);
    title_->setText(title(section_));
    subtitle_->setText(subtitle(section_));

    const auto& session = auth_.session();
    const bool loaded = account_.isProfileLoaded();
    avatar_->setInitials(initialsFromEmail(AccountTexts::email(session)));
    ShellStyle::setNameLine(nameLine_, loaded, profileDisplayName());
    const QString address = AccountTexts::addressLine(session);
    profileEmail_->setText(address);
    sessionEmail_->setText(address);
    nameStack_->setCurrentWidget(loaded ? nameEditor_ : nameLoading_);
    signOut_->setEnabled(session.has_value());
    const auto error = account_.inlineError();
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
    refreshSaveButton();
}

// Save is off while a save runs, which stops a second one from the button, and while the field is
// blank: three spaces trim to nothing and disable it, " Q " enables it.
void SettingsPopup::refreshSaveButton() {
    save_->setEnabled(!account_.isSaving() && !nameField_->text().trimmed().isEmpty());
}

}  // namespace corvane
