#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "account/ModelTier.h"


namespace corvane {

// The tray icon's menu. It owns no state: it is rebuilt from `State` whenever
// the menu opens or the session, the account store or the trust changes.
class MenuBarContent : public QObject {
    Q_OBJECT
public:
    struct State {
        bool signedIn = false;
        bool accessibilityTrusted = true;
        std::optional<ModelTier> modelTier;  // none until the profile loaded
        bool isSaving = false;
        std::optional<QString> inlineError;
        // False while another program holds the main shortcut.
        bool shortcutActive = true;
        QString shortcutText;  // the main shortcut as shown to the user
    };

    struct Actions {
        std::function<void()> onOpenMain;
        std::function<void()> onGrantAccessibility;
        std::function<void()> onOpenSettings;
        std::function<void()> onSendFeedback;
        std::function<void()> onSignIn;
        std::function<void()> onSignOut;
        std::function<void()> onCheckForUpdates;
        std::function<void()> onQuit;
        std::function<void()> onChangeShortcut;
        std::function<void(ModelTier)> onChooseModelTier;
        // Runs when the content first comes up and whenever the signed-in state
        // changes, with that state (the profile refresh).
        std::function<void(bool signedIn)> onSignedInStateShown;
    };

    MenuBarContent(QMenu* menu, Actions actions, std::function<State()> readState, QObject* parent = nullptr);

    // Rebuilds the items from the current state. When only the model tier,
    // the saving flag or the inline error changed, the Model submenu is
    // updated in place, so a submenu open under the pointer stays open.
    void rebuild();
    QMenu* menu() const { return menu_; }

    // "Haiku", "Sonnet", "Opus".
    static QString tierLabel(ModelTier tier);

private:
    QPointer<QMenu> menu_;
    Actions actions_;
    std::function<State()> readState_;
    std::optional<bool> lastSignedIn_;
    // The items built last, for updates in place.
    State built_;
    QPointer<QMenu> model_;
    QPointer<QAction> modelError_;

    void buildModelMenu(const State& state);
    void updateModelMenu(const State& state);
    void markModelTier(const State& state);
};

}  // namespace corvane
