/*
 * Fills the tray menu from a State snapshot and passes the user's choices to the supplied
 * callbacks. Each time the menu is about to show, rebuild reads a new snapshot. If the set of
 * items would be the same, only the model submenu is updated in place; otherwise the menu is
 * cleared and built anew. built_ keeps the snapshot on display, which both that comparison and the
 * tier marks rely on.
 */
#include "app/MenuBarContent.h"
#include "app/RadioMenuItemAccessible.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>

namespace corvane {

MenuBarContent::MenuBarContent(QMenu* menu, Actions actions, std::function<State()> readState, QObject* parent)
    : QObject(parent), menu_(menu), actions_(std::move(actions)), readState_(std::move(readState)) {
    installRadioMenuItemAccessible();
    connect(menu_, &QMenu::aboutToShow, this, &MenuBarContent::rebuild);
    // Fills the menu before it is first shown. onSignedInStateShown therefore runs inside this
    // constructor, before the caller holds the finished object.
    rebuild();
}

QString MenuBarContent::tierLabel(ModelTier tier) {
    switch (tier) {
    case ModelTier::fast: return QStringLiteral("Haiku");
    case ModelTier::balanced: return QStringLiteral("Sonnet");
    case ModelTier::great: return QStringLiteral("Opus");
    }
    return {};
}

namespace {
// The callback is copied into the connection; when it is empty the item still appears but does
// nothing.
QAction* addButton(QMenu* menu, const QString& text, const std::function<void()>& action) {
    QAction* item = menu->addAction(text);
    QObject::connect(item, &QAction::triggered, menu, [action] {
        if (action) action();
    });
    return item;
}
}  // namespace

void MenuBarContent::buildModelMenu(const State& state) {
    model_ = menu_->addMenu(QStringLiteral("&Model"));
    modelError_ = nullptr;
    // One of three: a screen reader says radio items, and only one is marked.
    auto* tiers = new QActionGroup(model_);
    tiers->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (ModelTier::Value value : ModelTier::allCases) {
        // The ampersand added to the label makes its first letter the mnemonic, as in "&Haiku".
        const ModelTier tier(value);
        // In the group before the menu has it: the accessible item is made
        // once, as the action is when first asked for.
        auto* item = new QAction(QLatin1Char('&') + tierLabel(tier), model_);
        item->setCheckable(true);
        tiers->addAction(item);
        model_->addAction(item);
        connect(item, &QAction::triggered, model_, [this, tier] {
            // The store's tier decides the mark.
            const bool marked = built_.modelTier && *built_.modelTier == tier;
            // Triggering a checkable action has already moved the mark, so it is put back to the
            // tier in built_. The new mark appears once a later snapshot reports the new tier;
            // picking the marked tier again calls nothing.
            markModelTier(built_);
            if (!marked && actions_.onChooseModelTier) actions_.onChooseModelTier(tier);
        });
    }
    updateModelMenu(state);
}

void MenuBarContent::markModelTier(const State& state) {
    const auto items = model_->actions();
    // Matches items to tiers by position, so the tiers must stay first in the submenu and in
    // allCases order. With no tier known, none is marked.
    for (int i = 0; i < int(std::size(ModelTier::allCases)) && i < items.size(); ++i)
        items[i]->setChecked(state.modelTier && *state.modelTier == ModelTier(ModelTier::allCases[i]));
}

void MenuBarContent::updateModelMenu(const State& state) {
    markModelTier(state);
    const auto items = model_->actions();
    // No choice can be made while the tier is unknown or a save is running.
    for (int i = 0; i < int(std::size(ModelTier::allCases)) && i < items.size(); ++i)
        items[i]->setEnabled(state.modelTier.has_value() && !state.isSaving);
    if (state.inlineError && !modelError_) {
        model_->addSeparator();
        modelError_ = model_->addAction(QString());
        modelError_->setEnabled(false);
    } else if (!state.inlineError && modelError_) {
        // The error and the separator before it.
        while (model_->actions().size() > int(std::size(ModelTier::allCases))) {
            QAction* last = model_->actions().constLast();
            model_->removeAction(last);
            last->deleteLater();
        }
        modelError_ = nullptr;
    }
    // modelError_ is set here only when inlineError has a value, so the dereference holds; a
    // changed message replaces the text of the same item.
    if (modelError_) modelError_->setText(*state.inlineError);
}

void MenuBarContent::rebuild() {
    if (!menu_) return;
    const State state = readState_ ? readState_() : State{};
    // The tier, the saving flag and the error are left out because updateModelMenu can change them
    // without a rebuild.
    const bool sameItems = built_.signedIn == state.signedIn && built_.accessibilityTrusted == state.accessibilityTrusted &&
                           built_.shortcutActive == state.shortcutActive && built_.shortcutText == state.shortcutText;
    // lastSignedIn_ is empty until the first full build, which forces that build even if the
    // snapshot equals the default built_.
    if (lastSignedIn_ && sameItems && (model_ || !state.signedIn)) {
        if (model_) updateModelMenu(state);
        built_ = state;
        return;
    }
    built_ = state;
    // QMenu::clear removes the actions but leaves submenu objects alive, so without this each
    // rebuild would leave another one behind.
    for (QMenu* old : menu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    menu_->clear();

    addButton(menu_, QStringLiteral("&Open Quillory"), actions_.onOpenMain);
    menu_->addSeparator();

    if (!state.shortcutActive) {
        // The shortcut does nothing while another program holds it.
        QAction* notice = menu_->addAction(QStringLiteral("Shortcut %1 is not active").arg(state.shortcutText));
        notice->setIcon(QIcon::fromTheme(QStringLiteral("dialog-warning")));
        notice->setEnabled(false);
        addButton(menu_, QStringLiteral("Change &Shortcut\u2026"), actions_.onChangeShortcut);
        menu_->addSeparator();
    }

    // The old submenu is already due for deletion; a pointer kept after signing out would send the
    // next rebuild to it through updateModelMenu.
    model_ = nullptr;
    if (state.signedIn) buildModelMenu(state);

    if (!state.accessibilityTrusted) {
        addButton(menu_, QStringLiteral("&Grant Accessibility\u2026"), actions_.onGrantAccessibility);
        menu_->addSeparator();
    }

    QAction* settings = addButton(menu_, QStringLiteral("S&ettings\u2026"), actions_.onOpenSettings);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    addButton(menu_, QStringLiteral("Send &Feedback\u2026"), actions_.onSendFeedback);
    if (state.signedIn) addButton(menu_, QStringLiteral("Sign ou&t"), actions_.onSignOut);
    else addButton(menu_, QStringLiteral("Sign &in\u2026"), actions_.onSignIn);
    menu_->addSeparator();
    addButton(menu_, QStringLiteral("Check for &Updates\u2026"), actions_.onCheckForUpdates);
    QAction* quit = addButton(menu_, QStringLiteral("&Quit Quillory"), actions_.onQuit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Reports the first build and each later change of sign-in state, not every opening. The new
    // value is stored before the call, so a rebuild started from the callback does not report it
    // again.
    if (!lastSignedIn_ || *lastSignedIn_ != state.signedIn) {
        lastSignedIn_ = state.signedIn;
        if (actions_.onSignedInStateShown) actions_.onSignedInStateShown(state.signedIn);
    }
}

}  // namespace corvane
