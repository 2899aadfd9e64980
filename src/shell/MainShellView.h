#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "data/HistoryClient.h"
#include "design/BrandFont.h"
#include "data/MemoriesClient.h"
#include "shell/MainSection.h"
#include "shell/settings/SettingsSection.h"
#include "shell/ShellPages.h"

class QHBoxLayout;
class QSpacerItem;
class QVariantAnimation;
class QVBoxLayout;

namespace corvane {

class AccountStore;
class AuthClient;
class CVButton;
class CVPanelStyle;
class CVText;
class HistoryViewModel;
class InitialsAvatar;
class InsightsStore;
class MemoriesStore;
class NavRow;
class SettingsPopup;
class ShellPopover;
class ShowTask;
class Wordmark;

// What the main window shows while someone is signed in: a collapsible
// sidebar, the selected page on a rounded panel, the sidebar toggle and the
// bell and account buttons in the title strip, and the modal layers (the
// settings popup, the detail sheet of a stored rewrite, the memories sheets).
// It keeps only view state and the one insights store; each time it is shown
// it refreshes the profile, then loads the activity summary and the memories.
class MainShellView : public QWidget {
    Q_OBJECT
public:
    // The shared objects the shell reads and the one action it hands out.
    struct Services {
        AuthClient& auth;
        AccountStore& account;
        MemoriesStore& memories;
        // Opens the feedback window in its support mode (the Help row).
        std::function<void()> openSupport;

        // The app's shared session, account store and memories store.
        static Services live(std::function<void()> openSupport = {});
    };

    static constexpr int expandedSidebarWidth = 236;
    static constexpr int collapsedSidebarWidth = 64;
    static constexpr int maxInstructions = 10;
    // The strip at the top of the content that holds the sidebar toggle and
    // the top bar, above the sidebar and the page panel.
    static constexpr int titleStripHeight = 28;
    static constexpr const char* smartContextKey = "Corvane.smartContextEnabled";
    static QStringList insightsPeriods();

    MainShellView(HistoryViewModel& history, Services services, ShellPages pages = {}, QWidget* parent = nullptr);

    // View state.
    MainSection selection() const { return selection_; }
    bool sidebarCollapsed() const { return sidebarCollapsed_; }
    bool showAccountMenu() const { return showAccountMenu_; }
    bool showBellMenu() const { return showBellMenu_; }
    bool showSettings() const { return showSettings_; }
    SettingsSection settingsSection() const { return settingsSection_; }
    const std::optional<HistoryClient::Item>& historyDetailItem() const { return historyDetailItem_; }
    bool memoriesShowAdd() const { return memoriesShowAdd_; }
    const std::optional<MemoriesClient::CustomMemory>& memoriesEditing() const { return memoriesEditing_; }
    InsightsStore& insights() const { return *insights_; }

    // State operations.
    void select(MainSection section);
    void openSettings(SettingsSection section);
    // What "Corvane.openSettingsPopup" does: the popup on its account section.
    void openSettingsPopup();
    void dismissSettings();
    void openHistoryDetail(const HistoryClient::Item& item);
    void closeHistoryDetail();
    void toggleSidebar();
    void toggleBellMenu();
    void toggleAccountMenu();
    // Closes the account popover, then runs `action`.
    void accountMenuAction(const std::function<void()>& action);
    void setShowSettings(bool shown);
    void setShowBellMenu(bool shown);
    void setShowAccountMenu(bool shown);
    void setMemoriesShowAdd(bool shown);
    void setMemoriesEditing(std::optional<MemoriesClient::CustomMemory> memory);
    // Puts the keyboard focus where the page starts: its first control in
    // its Tab order, or the section's own row when it has none; with the
    // ring when `ring` (the keyboard brought the person here).
    void focusPage(bool ring);

    // The name in the account popover: the store's name trimmed, else the
    // one made from the e-mail address.
    QString profileDisplayName() const;

    // Pieces, for the window and for tests.
    QWidget* currentPage() const { return page_; }
    QList<NavRow*> sectionRows() const { return sectionRows_; }
    NavRow* settingsRow() const { return settingsRow_; }
    NavRow* helpRow() const { return helpRow_; }
    CVButton* sidebarToggle() const { return toggle_; }
    CVButton* bellButton() const { return bell_; }
    CVButton* accountButton() const { return accountButton_; }
    CVButton* manageAccountButton() const { return manageAccount_; }
    ShellPopover* bellPopover() const { return bellMenu_; }
    ShellPopover* accountPopover() const { return accountMenu_; }
    QString accountMenuNameText() const;
    QString accountMenuEmailText() const;
    QString accountMenuInitials() const;
    Wordmark* wordmark() const { return wordmark_; }
    QWidget* sidebar() const { return sidebar_; }
    QWidget* settingsLayer() const { return settingsLayer_; }
    SettingsPopup* settingsPopup() const;
    QWidget* historyDetailLayer() const { return historyLayer_; }
    QWidget* memoriesLayer() const { return memoriesLayer_; }
    ShowTask* loadTask() const { return loadTask_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildSidebar();
    void buildTopBar();
    void buildPopovers();
    CVButton* topBarIcon(const QString& symbolName, FontWeight weight, int size);
    void rebuildPage();
    QWidget* makePage(MainSection section, QWidget* parent);
    void updateSidebar();
    void updateSettingsLayer();
    void updateHistoryLayer();
    void updateMemoriesLayer();
    void updateAccountMenu();
    void restack();
    // The memories sheet state, as the memories page and layer change it.
    Binding<bool> memoriesShowAddBinding();
    Binding<std::optional<MemoriesClient::CustomMemory>> memoriesEditingBinding();
    void layoutOverlays();

    HistoryViewModel& history_;
    Services services_;
    ShellPages pages_;
    InsightsStore* insights_;

    MainSection selection_ = MainSection::home;
    bool sidebarCollapsed_ = false;
    bool showAccountMenu_ = false;
    bool showBellMenu_ = false;
    bool showSettings_ = false;
    SettingsSection settingsSection_ = SettingsSection::account;
    std::optional<HistoryClient::Item> historyDetailItem_;
    bool memoriesShowAdd_ = false;
    std::optional<MemoriesClient::CustomMemory> memoriesEditing_;

    QWidget* background_ = nullptr;
    QWidget* mainRow_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QVariantAnimation* sidebarAnimation_ = nullptr;
    QHBoxLayout* sidebarHeader_ = nullptr;
    QSpacerItem* headerLead_ = nullptr;
    QSpacerItem* headerTrail_ = nullptr;
    Wordmark* wordmark_ = nullptr;
    QVBoxLayout* sectionList_ = nullptr;
    QVBoxLayout* footer_ = nullptr;
    QList<NavRow*> sectionRows_;
    NavRow* settingsRow_ = nullptr;
    NavRow* helpRow_ = nullptr;
    CVPanelStyle* panel_ = nullptr;
    QPointer<QWidget> page_;
    CVButton* toggle_ = nullptr;
    QWidget* topBar_ = nullptr;
    CVButton* bell_ = nullptr;
    CVButton* accountButton_ = nullptr;
    ShellPopover* bellMenu_ = nullptr;
    ShellPopover* accountMenu_ = nullptr;
    InitialsAvatar* menuAvatar_ = nullptr;
    CVText* menuName_ = nullptr;
    CVText* menuEmail_ = nullptr;
    CVButton* manageAccount_ = nullptr;
    QPointer<QWidget> settingsLayer_;
    QPointer<SettingsPopup> settingsPopup_;
    QPointer<QWidget> historyLayer_;
    QPointer<QWidget> memoriesLayer_;
    ShowTask* loadTask_ = nullptr;
};

}  // namespace corvane
