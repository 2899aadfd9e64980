/*
 * Ties view state to widgets: a setter stores the new value, then an update method rebuilds or
 * adjusts what depends on it. Popups and sheets get callbacks or bindings that lead back to the
 * same setters, so a close from inside a layer and one from the shell take one path. The
 * constructor builds the sidebar, top bar and popovers before it runs the update methods, which
 * use those widgets unchecked. Modal layers are siblings of the page row, so restack() fixes who
 * covers whom, and layoutOverlays() places the pieces no layout manages.
 */
#include "shell/MainShellView.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <memory>

#include "account/AccountStore.h"
#include "account/AuthClient.h"
#include "core/AppBus.h"
#include "core/UserDefaults.h"
#include "data/InsightsStore.h"
#include "data/MemoriesStore.h"
#include "design/CVButton.h"
#include "design/CVLogoMark.h"
#include "design/CVModalBackdrop.h"
#include "design/CVPanelStyle.h"
#include "design/CVText.h"
#include "design/CVWindowBackground.h"
#include "design/EmailNames.h"
#include "design/FocusRing.h"
#include "design/Theme.h"
#include "shell/settings/AccountTexts.h"
#include "shell/settings/CVAccountView.h"
#include "shell/settings/CVSettingsView.h"
#include "pages/Divider.h"
#include "shell/widgets/InitialsAvatar.h"
#include "shell/widgets/NavRow.h"
#include "shell/settings/SettingsPopup.h"
#include "shell/widgets/ShellPopover.h"
#include "shell/widgets/ShellStyle.h"
#include "shell/widgets/ShowTask.h"
#include "design/SymbolView.h"
#include "shell/widgets/Wordmark.h"

namespace corvane {

using namespace Qt::StringLiterals;

namespace {

constexpr int kSidebarAnimationMs = 240;

NavRow::Metrics sidebarRowMetrics(bool semiboldWhenActive) {
    return {15, 15, 11, QMargins(10, 9, 10, 9), semiboldWhenActive};
}

}  // namespace

MainShellView::Services MainShellView::Services::live(std::function<void()> openSupport) {
    return {AuthClient::shared(), AccountStore::shared(), MemoriesStore::shared(), std::move(openSupport)};
}

QStringList MainShellView::insightsPeriods() { return {u"This week"_s, u"This month"_s, u"All time"_s}; }

MainShellView::MainShellView(HistoryViewModel& history, Services services, ShellPages pages, QWidget* parent)
    : QWidget(parent), history_(history), services_(std::move(services)), pages_(pages.withPlaceholders()),
      insights_(new InsightsStore(this)) {
    setMinimumSize(880, 620);

    background_ = new CVWindowBackground(this);
    mainRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(mainRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    buildSidebar();
    row->addWidget(sidebar_);
    auto* panelArea = new QVBoxLayout;
    panelArea->setContentsMargins(12, 20, 14, 0);
    panel_ = new CVPanelStyle(18, true);
    panel_->contentLayout()->setSpacing(0);
    panelArea->addWidget(panel_);
    row->addLayout(panelArea, 1);

    toggle_ = topBarIcon(u"sidebar.left"_s, FontWeight::Medium, 26);
    toggle_->setParent(this);
    connect(toggle_, &CVButton::clicked, this, &MainShellView::toggleSidebar);
    // The popovers take bell_ and accountButton_ as anchors, so the top bar has to be built first.
    buildTopBar();
    buildPopovers();

    // Tab reads the window as it is laid out: the sidebar, top to bottom,
    // then the top bar and the page.
    QWidget* previous = toggle_;
    for (QWidget* next : std::as_const(sectionRows_)) {
        setTabOrder(previous, next);
        previous = next;
    }
    for (QWidget* next : {static_cast<QWidget*>(settingsRow_), static_cast<QWidget*>(helpRow_)}) {
        setTabOrder(previous, next);
        previous = next;
    }

    connect(&AppBus::instance(), &AppBus::openSettingsPopup, this, &MainShellView::openSettingsPopup);
    connect(&AppBus::instance(), &AppBus::openShortcutSettings, this,
            [this] { select(MainSection::promptEngineering); });
    connect(&services_.auth, &AuthClient::sessionChanged, this, &MainShellView::updateAccountMenu);
    // The loop can take the signals from a braced list because all four have the same
    // member-pointer type; one with other parameters needs its own connect.
    for (auto signal : {&AccountStore::displayNameChanged, &AccountStore::historyEnabledChanged,
                        &AccountStore::outputStyleChanged, &AccountStore::modelTierChanged})
        connect(&services_.account, signal, this, &MainShellView::updateAccountMenu);

    // Each time the shell is shown: the profile, then the summary, then the memories.
    QPointer<AccountStore> account(&services_.account);
    QPointer<InsightsStore> insights(insights_);
    QPointer<MemoriesStore> memories(&services_.memories);
    // Each co_await can suspend while the stores go away, so the coroutine holds QPointers and
    // tests each just before use. The token is read between the steps, so a cancelled run starts
    // no further load.
    loadTask_ = new ShowTask(this, [account, insights, memories](CancelToken token) -> QCoro::Task<> {
        if (account) co_await account->refreshIfNeeded();
        if (token.isCancelled()) co_return;
        if (insights) co_await insights->load();
        if (token.isCancelled()) co_return;
        if (memories) co_await memories->load(token);
    });

    // The setters do nothing for an unchanged value, so the starting state has to be applied by
    // hand.
    updateSidebar();
    updateAccountMenu();
    rebuildPage();
    restack();
}

void MainShellView::buildSidebar() {
    sidebar_ = new QWidget;
    sidebar_->setFixedWidth(expandedSidebarWidth);
    auto* column = new QVBoxLayout(sidebar_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    sidebarHeader_ = new QHBoxLayout;
    sidebarHeader_->setSpacing(9);
    // The layout owns both spacers; the pointers are kept so updateSidebar() can change their
    // sizes.
    headerLead_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    sidebarHeader_->addSpacerItem(headerLead_);
    sidebarHeader_->addWidget(new CVLogoMark(32));
    wordmark_ = new Wordmark(20);
    sidebarHeader_->addWidget(wordmark_);
    headerTrail_ = new QSpacerItem(4, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    sidebarHeader_->addSpacerItem(headerTrail_);
    column->addLayout(sidebarHeader_);

    sectionList_ = new QVBoxLayout;
    sectionList_->setSpacing(5);
    // sectionRows_ keeps the order of sidebarSections(): updateSidebar() and focusPage() pair the
    // two by index, so both must grow together.
    for (MainSection section : sidebarSections()) {
        auto* navRow = new NavRow(icon(section), title(section), sidebarRowMetrics(true));
        navRow->setObjectName(rawValue(section));
        connect(navRow, &CVButton::clicked, this, [this, section] { select(section); });
        sectionList_->addWidget(navRow);
        sectionRows_.append(navRow);
    }
    column->addLayout(sectionList_);
    column->addStretch(1);
    column->addSpacing(16);

    footer_ = new QVBoxLayout;
    footer_->setSpacing(2);
    settingsRow_ = new NavRow(u"gearshape"_s, u"Settings"_s, sidebarRowMetrics(false));
    connect(settingsRow_, &CVButton::clicked, this, [this] { openSettings(SettingsSection::account); });
    helpRow_ = new NavRow(u"questionmark.circle"_s, u"Help"_s, sidebarRowMetrics(false));
    connect(helpRow_, &CVButton::clicked, this, [this] {
        if (services_.openSupport) services_.openSupport();
    });
    footer_->addWidget(settingsRow_);
    footer_->addWidget(helpRow_);
    column->addLayout(footer_);

    sidebarAnimation_ = new QVariantAnimation(this);
    sidebarAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    sidebarAnimation_->setDuration(kSidebarAnimationMs);
    // A fixed width on every step lets the row layout give the freed space to the page panel as
    // the sidebar shrinks.
    connect(sidebarAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { sidebar_->setFixedWidth(value.toInt()); });
}

// Returns the button without a parent; the caller sets one or adds it to a layout, which does.
CVButton* MainShellView::topBarIcon(const QString& symbolName, FontWeight weight, int size) {
    auto* button = new CVButton(CVHoverButtonStyle{8, false});
    button->setSymbol(symbolName);
    button->setFont(brandFont(14, weight));
    button->setForeground(theme::secondary);
    button->setFixedFrame(QSize(size, size));
    return button;
}

void MainShellView::buildTopBar() {
    topBar_ = new QWidget(this);
    auto* row = new QHBoxLayout(topBar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    bell_ = topBarIcon(u"bell"_s, FontWeight::Regular, 30);
    bell_->setToolTip(u"Notifications"_s);
    connect(bell_, &CVButton::clicked, this, &MainShellView::toggleBellMenu);
    accountButton_ = topBarIcon(u"person.crop.circle"_s, FontWeight::Regular, 30);
    accountButton_->setToolTip(u"Account"_s);
    connect(accountButton_, &CVButton::clicked, this, &MainShellView::toggleAccountMenu);
    row->addWidget(bell_);
    row->addWidget(accountButton_);
    topBar_->adjustSize();
}

void MainShellView::buildPopovers() {
    bellMenu_ = new ShellPopover(232, bell_, this);
    auto* bellColumn = new QVBoxLayout;
    bellColumn->setContentsMargins(22, 22, 22, 22);
    bellColumn->setSpacing(8);
    auto* bellIcon = new SymbolView(u"bell.badge.slash"_s, 22, FontWeight::Light, theme::secondary);
    bellIcon->setColorRole(theme::tertiary);
    bellColumn->addWidget(bellIcon, 0, Qt::AlignHCenter);
    auto* caughtUp = ShellStyle::text(u"You're all caught up"_s, 13, FontWeight::Semibold, false);
    bellColumn->addWidget(caughtUp, 0, Qt::AlignHCenter);
    auto* news = ShellStyle::text(u"Product news and tips will show up here."_s, 11.5, FontWeight::Regular, true);
    news->setMaxLines(0);
    news->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    bellColumn->addWidget(news);
    bellMenu_->contentLayout()->addLayout(bellColumn);
    // Keeps the flag in step when the popover closes by itself; with a stale true, the next click
    // on the bell would close a closed popover instead of opening it.
    connect(bellMenu_, &ShellPopover::dismissed, this, [this] { setShowBellMenu(false); });

    accountMenu_ = new ShellPopover(280, accountButton_, this);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 13, 14, 11);
    header->setSpacing(10);
    menuAvatar_ = new InitialsAvatar(34, 12);
    header->addWidget(menuAvatar_);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    menuName_ = ShellStyle::text({}, 13, FontWeight::Semibold, false);
    menuEmail_ = ShellStyle::text({}, 11, FontWeight::Regular, true);
    names->addWidget(menuName_);
    names->addWidget(menuEmail_);
    header->addLayout(names, 1);
    accountMenu_->contentLayout()->addLayout(header);

    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(8, 0, 8, 0);
    dividerRow->addWidget(new pages::Divider(Qt::Horizontal, pages::Divider::neutral(0.08, 0.07)));
    accountMenu_->contentLayout()->addLayout(dividerRow);

    manageAccount_ = new CVButton(CVHoverButtonStyle{7, false});
    manageAccount_->setAccessibleName(u"Manage account"_s);
    auto* manageRow = new QHBoxLayout(manageAccount_);
    manageRow->setContentsMargins(12, 7, 12, 7);
    manageRow->setSpacing(10);
    auto* manageIcon = new SymbolView(u"person.crop.circle"_s, 13, FontWeight::Regular, theme::secondary);
    manageIcon->setFixedWidth(18);
    manageRow->addWidget(manageIcon);
    auto* manageTitle = ShellStyle::text(u"Manage account"_s, 13, FontWeight::Regular, false);
    manageTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    manageRow->addWidget(manageTitle, 1);
    connect(manageAccount_, &CVButton::clicked, this,
            [this] { accountMenuAction([this] { openSettings(SettingsSection::account); }); });
    auto* manageInset = new QVBoxLayout;
    manageInset->setContentsMargins(4, 4, 4, 8);
    manageInset->addWidget(manageAccount_);
    accountMenu_->contentLayout()->addLayout(manageInset);
    connect(accountMenu_, &ShellPopover::dismissed, this, [this] { setShowAccountMenu(false); });
}

// Moves to another page in a fixed order: focus facts first, then the state, then the widgets.
// rebuildPage() hides the old page, and Qt moves the focus off a hidden widget, so focusLeaves and
// ring would be wrong if read later. Selecting the current section returns early and keeps the
// page with its state.
void MainShellView::select(MainSection section) {
    if (section == selection_) return;
    // A control of the page that goes (a home card that leads to another
    // page) hands the focus on to where the new page starts, not to the next
    // control Qt finds; the ring shows there if it showed before.
    QWidget* focused = window()->focusWidget();
    const bool focusLeaves = page_ && focused && page_->isAncestorOf(focused);
    const bool ring = focusLeaves && focusRing::showsInItsWindow(focused);
    selection_ = section;
    updateSidebar();
    rebuildPage();
    if (focusLeaves) focusPage(ring);
}

// The section is stored first because the popup reads it while it is being built.
void MainShellView::openSettings(SettingsSection section) {
    settingsSection_ = section;
    setShowSettings(true);
}

void MainShellView::openSettingsPopup() { openSettings(SettingsSection::account); }

void MainShellView::dismissSettings() { setShowSettings(false); }

// The flag changes before the updates because both read it, and because the popup's binding can
// call back in here; the equality test ends such a round.
void MainShellView::setShowSettings(bool shown) {
    if (shown == showSettings_) return;
    showSettings_ = shown;
    updateSidebar();
    updateSettingsLayer();
}

void MainShellView::openHistoryDetail(const HistoryClient::Item& item) {
    historyDetailItem_ = item;
    updateHistoryLayer();
}

void MainShellView::closeHistoryDetail() {
    if (!historyDetailItem_) return;
    historyDetailItem_.reset();
    updateHistoryLayer();
}

// The flag and the row layout switch at once; only the width glides. A click during a run starts
// from the width reached so far: caught at 150 while collapsing, the sidebar goes from 150 back to
// 236, with no jump to 64.
void MainShellView::toggleSidebar() {
    sidebarCollapsed_ = !sidebarCollapsed_;
    const int target = sidebarCollapsed_ ? collapsedSidebarWidth : expandedSidebarWidth;
    sidebarAnimation_->stop();
    if (theme::animationsEnabled() && isVisible()) {
        sidebarAnimation_->setStartValue(sidebar_->width());
        sidebarAnimation_->setEndValue(target);
        sidebarAnimation_->start();
    } else {
        sidebar_->setFixedWidth(target);
    }
    updateSidebar();
}

void MainShellView::toggleBellMenu() { setShowBellMenu(!showBellMenu_); }

void MainShellView::toggleAccountMenu() { setShowAccountMenu(!showAccountMenu_); }

// The flag is set before close() so that a dismissed signal sent from inside it comes back here,
// finds no change and stops.
void MainShellView::setShowBellMenu(bool shown) {
    if (shown == showBellMenu_) return;
    showBellMenu_ = shown;
    if (shown) bellMenu_->open();
    else bellMenu_->close();
}

void MainShellView::setShowAccountMenu(bool shown) {
    if (shown == showAccountMenu_) return;
    showAccountMenu_ = shown;
    if (shown) {
        updateAccountMenu();
        accountMenu_->open();
    } else {
        accountMenu_->close();
    }
}

// The popover closes first because restack() puts the popovers above the modal layers, and it
// would otherwise cover the popup the action opens.
void MainShellView::accountMenuAction(const std::function<void()>& action) {
    setShowAccountMenu(false);
    if (action) action();
}

void MainShellView::setMemoriesShowAdd(bool shown) {
    if (shown == memoriesShowAdd_) return;
    memoriesShowAdd_ = shown;
    updateMemoriesLayer();
}

// One layer serves adding and editing, so both setters end in updateMemoriesLayer(). Two empty
// values compare equal, so clearing an already empty edit rebuilds nothing.
void MainShellView::setMemoriesEditing(std::optional<MemoriesClient::CustomMemory> memory) {
    if (memory == memoriesEditing_) return;
    memoriesEditing_ = std::move(memory);
    updateMemoriesLayer();
}

// Walks Qt's focus chain, a ring through the whole window, from the page until it comes back to
// it, and takes the first widget inside the page that Tab would reach. Visibility is tested
// relative to the shell, so this also works while the window itself is hidden. The focus policy is
// a set of bits: StrongFocus contains TabFocus and passes, ClickFocus does not. Widgets with a
// focus proxy are passed over, as they hand the focus to another widget.
void MainShellView::focusPage(bool ring) {
    QWidget* target = nullptr;
    if (page_)
        for (QWidget* w = page_->nextInFocusChain(); w && w != page_; w = w->nextInFocusChain()) {
            if (page_->isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                !w->focusProxy()) {
                target = w;
                break;
            }
        }
    // Insights, settings and account have no sidebar row: indexOf() gives -1, value(-1) gives a
    // null pointer, and the focus is left alone.
    if (!target) target = sectionRows_.value(int(sidebarSections().indexOf(selection_)));
    if (!target) return;
    ring ? focusRing::focusWithRing(target) : target->setFocus(Qt::OtherFocusReason);
}

// Both ends check the QPointer, so a copy that outlives the shell reads false and writes nothing.
Binding<bool> MainShellView::memoriesShowAddBinding() {
    QPointer<MainShellView> self(this);
    return {[self] { return self && self->memoriesShowAdd_; },
            [self](bool shown) {
                if (self) self->setMemoriesShowAdd(shown);
            }};
}

Binding<std::optional<MemoriesClient::CustomMemory>> MainShellView::memoriesEditingBinding() {
    QPointer<MainShellView> self(this);
    return {[self] { return self ? self->memoriesEditing_ : std::nullopt; },
            [self](std::optional<MemoriesClient::CustomMemory> memory) {
                if (self) self->setMemoriesEditing(std::move(memory));
            }};
}

QString MainShellView::profileDisplayName() const {
    return AccountTexts::profileName(services_.account.displayName(), services_.auth.session());
}

QString MainShellView::accountMenuNameText() const { return menuName_->text(); }
QString MainShellView::accountMenuEmailText() const { return menuEmail_->text(); }
QString MainShellView::accountMenuInitials() const { return menuAvatar_->initials(); }

SettingsPopup* MainShellView::settingsPopup() const { return settingsPopup_; }

// select() can be running inside a click handler of the old page, such as a home card, so the page
// is deleted later, from the event loop, and only hidden now. Hiding also takes it out of the
// layout's space at once.
void MainShellView::rebuildPage() {
    if (page_) page_->deleteLater();
    if (page_) page_->hide();
    page_ = makePage(selection_, panel_);
    panel_->contentLayout()->addWidget(page_);
    // Qt does not show at once a child added to a parent already on screen, and focusPage(), which
    // may follow directly, skips hidden controls.
    if (isVisible()) page_->show();
}

QWidget* MainShellView::makePage(MainSection section, QWidget* parent) {
    QPointer<MainShellView> self(this);
    const auto go = [self](MainSection target) {
        return [self, target] {
            if (self) self->select(target);
        };
    };
    switch (section) {
    case MainSection::home:
        return pages_.home({history_, services_.auth, go(MainSection::memories), go(MainSection::promptEngineering),
                            go(MainSection::history), go(MainSection::promptEngineering), HotkeyBinding::load(),
                            services_.memories},
                           parent);
    case MainSection::memories:
        return pages_.memories({services_.memories, memoriesShowAddBinding(), memoriesEditingBinding(), maxInstructions},
                               parent);
    case MainSection::promptEngineering: {
        // The page reads and writes UserDefaults directly through this binding, so the shell has
        // no copy to keep in step. The key is captured by value because the binding outlives this
        // block.
        const QString key = QString::fromLatin1(smartContextKey);
        Binding<bool> smartContext{[key] { return UserDefaults::standard().boolValue(key, false); },
                                   [key](bool v) { UserDefaults::standard().setBool(key, v); }};
        return pages_.promptEngineering({services_.account, smartContext, HotkeyBinding::load()}, parent);
    }
    case MainSection::history:
        return pages_.history({history_,
                               [self](const HistoryClient::Item& item) {
                                   if (self) self->openHistoryDetail(item);
                               }},
                              parent);
    case MainSection::insights:
        return pages_.insights({*insights_, insightsPeriods()}, parent);
    case MainSection::settings:
        return new CVSettingsView(parent);
    case MainSection::account:
        return new CVAccountView(services_.auth, services_.account, parent);
    }
    return new QWidget(parent);
}

// Brings the sidebar in line with sidebarCollapsed_, selection_, showSettings_ and
// settingsSection_, so it has to run after a change to them. Collapsed, the width of 64 less a
// margin of 8 on each side leaves 48 for the logo and the rows.
void MainShellView::updateSidebar() {
    const bool collapsed = sidebarCollapsed_;
    sidebarHeader_->setContentsMargins(collapsed ? 8 : 16, 38, collapsed ? 8 : 16, 14);
    wordmark_->setVisible(!collapsed);
    // Collapsed, the logo centres: space grows on both sides of it.
    headerLead_->changeSize(0, 0, collapsed ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Minimum);
    headerTrail_->changeSize(collapsed ? 0 : 4, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Changing a spacer's size does not tell the layout, which would go on using its cached sizes.
    sidebarHeader_->invalidate();
    sectionList_->setContentsMargins(collapsed ? 8 : 10, 0, collapsed ? 8 : 10, 0);
    footer_->setContentsMargins(collapsed ? 8 : 10, 0, collapsed ? 8 : 10, 12);
    for (int i = 0; i < sectionRows_.size(); ++i) {
        NavRow* navRow = sectionRows_.at(i);
        const MainSection section = sidebarSections().at(i);
        navRow->setActive(section == selection_);
        navRow->setCollapsed(collapsed);
        navRow->setToolTip(collapsed ? title(section) : QString());
    }
    for (NavRow* footerRow : {settingsRow_, helpRow_}) {
        footerRow->setCollapsed(collapsed);
        footerRow->setToolTip(collapsed ? footerRow->title() : QString());
    }
    // The row lights up for the popup on its account section, the one it opens, and not for
    // another section.
    settingsRow_->setActive(showSettings_ && settingsSection_ == SettingsSection::account);
    helpRow_->setActive(false);
    toggle_->setToolTip(collapsed ? u"Show sidebar"_s : u"Hide sidebar"_s);
}

void MainShellView::updateSettingsLayer() {
    if (!showSettings_) {
        if (auto* backdrop = qobject_cast<CVModalBackdrop*>(settingsLayer_.data())) backdrop->fadeOut();
        // The pointers are cleared while the old backdrop is still fading, so that opening again
        // during the fade builds a new layer instead of stopping at the test below.
        settingsLayer_ = nullptr;
        settingsPopup_ = nullptr;
        return;
    }
    if (settingsLayer_) return;
    QPointer<MainShellView> self(this);
    Binding<bool> isPresented{[self] { return self && self->showSettings_; },
                              [self](bool v) {
                                  if (self) self->setShowSettings(v);
                              }};
    settingsPopup_ = new SettingsPopup(isPresented, settingsSection_, services_.auth, services_.account);
    settingsLayer_ = new CVModalBackdrop([this] { dismissSettings(); }, settingsPopup_, this);
    settingsLayer_->setObjectName(u"settingsLayer"_s);
    settingsLayer_->show();
    restack();
}

void MainShellView::updateHistoryLayer() {
    // The old sheet goes in every case, then a new one is built if an item is set; this is how one
    // item replaces another.
    if (auto* backdrop = qobject_cast<CVModalBackdrop*>(historyLayer_.data())) backdrop->fadeOut();
    historyLayer_ = nullptr;
    if (!historyDetailItem_) return;
    QPointer<MainShellView> self(this);
    const auto dismiss = [self] {
        if (self) self->closeHistoryDetail();
    };
    QWidget* sheet = pages_.historyDetail({*historyDetailItem_, dismiss}, nullptr);
    historyLayer_ = new CVModalBackdrop(dismiss, sheet, this);
    historyLayer_->setObjectName(u"historyDetailLayer"_s);
    historyLayer_->show();
    restack();
}

void MainShellView::updateMemoriesLayer() {
    if (memoriesLayer_) {
        // The layer's sheet fades out (as the settings and history layers
        // do) before the layer goes; a layer without one goes at once.
        QWidget* leaving = memoriesLayer_;
        const auto backdrops = leaving->findChildren<CVModalBackdrop*>(Qt::FindDirectChildrenOnly);
        if (backdrops.isEmpty()) {
            leaving->hide();
            leaving->deleteLater();
        } else {
            // Shared by the lambdas: with two backdrops it goes 2, 1, 0, and the last one
            // destroyed removes the layer. Each connection is made before fadeOut(), so a backdrop
            // destroyed without delay is still counted.
            auto remaining = std::make_shared<int>(int(backdrops.size()));
            for (CVModalBackdrop* backdrop : backdrops) {
                connect(backdrop, &QObject::destroyed, leaving, [leaving, remaining] {
                    if (--*remaining == 0) leaving->deleteLater();
                });
                backdrop->fadeOut();
            }
        }
    }
    memoriesLayer_ = nullptr;
    if (!memoriesShowAdd_ && !memoriesEditing_) return;
    memoriesLayer_ = pages_.memoriesLayer({services_.memories, memoriesShowAddBinding(), memoriesEditingBinding()}, this);
    memoriesLayer_->setObjectName(u"memoriesLayer"_s);
    // No layout manages the layer, so its size is set here and again in layoutOverlays() on each
    // resize.
    memoriesLayer_->setGeometry(rect());
    memoriesLayer_->show();
    restack();
}

// Runs on session and account signals and again before the menu opens. Until the profile is loaded
// the name shows the loading text, so a name made from the address does not flash up first; the
// initials come from the address in either case.
void MainShellView::updateAccountMenu() {
    const auto& session = services_.auth.session();
    menuAvatar_->setInitials(initialsFromEmail(AccountTexts::email(session)));
    menuName_->setText(services_.account.isProfileLoaded() ? profileDisplayName() : AccountTexts::loadingProfile());
    menuEmail_->setText(AccountTexts::addressLine(session));
}

// Each raise() puts a widget above those raised before, so the last lines win: page row, toggle
// and top bar, modal layers, popovers. A new child starts on top of its siblings, which is why
// building a layer ends with this call.
void MainShellView::restack() {
    background_->lower();
    mainRow_->raise();
    toggle_->raise();
    topBar_->raise();
    for (QWidget* layer : {settingsLayer_.data(), historyLayer_.data(), memoriesLayer_.data()})
        if (layer) layer->raise();
    bellMenu_->raise();
    accountMenu_->raise();
}

// The fixed offsets fit the margins set elsewhere. The toggle spans 14 to 40 and the top bar 14 to
// 44, while the panel starts at 28 + 20 = 48 and the sidebar header's content at 28 + 38 = 66, so
// they do not overlap. In a window 880 wide, two 30-wide buttons with 4 between make a top bar of
// 64, placed at 880 - 16 - 64 = 800.
void MainShellView::layoutOverlays() {
    background_->setGeometry(rect());
    // The desktop draws the window's title bar above the content; the top of
    // the content is kept as the strip for the toggle and the top bar.
    mainRow_->setGeometry(rect().adjusted(0, titleStripHeight, 0, 0));
    toggle_->move(82, 14);
    topBar_->adjustSize();
    topBar_->move(width() - 16 - topBar_->width(), 14);
    if (memoriesLayer_) memoriesLayer_->setGeometry(rect());
    bellMenu_->reposition();
    accountMenu_->reposition();
}

void MainShellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutOverlays();
}

}  // namespace corvane
