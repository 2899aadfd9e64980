#pragma once

#include <QObject>
#include <QString>

namespace corvane {

// In-process notifications that cross subsystems.
class AppBus : public QObject {
    Q_OBJECT
public:
    static AppBus& instance();

    // "Corvane.openSettingsPopup" and "Corvane.rewriteCompleted".
    static constexpr const char* openSettingsPopupName = "Corvane.openSettingsPopup";
    static constexpr const char* rewriteCompletedName = "Corvane.rewriteCompleted";

    void postOpenSettingsPopup() { Q_EMIT openSettingsPopup(); }
    void postRewriteCompleted() { Q_EMIT rewriteCompleted(); }
    void postMainHotkeyStateChanged() { Q_EMIT mainHotkeyStateChanged(); }
    void postOpenShortcutSettings() { Q_EMIT openShortcutSettings(); }
    void postSignInLinkRefused(const QString& text) { Q_EMIT signInLinkRefused(text); }

Q_SIGNALS:
    void openSettingsPopup();
    void rewriteCompleted();
    // The main hotkey was registered, refused or released.
    void mainHotkeyStateChanged();
    // Show the page where the main shortcut is changed.
    void openShortcutSettings();
    // A sign-in link was refused while nobody is signed in: the sign-in form
    // shows the text in its error line.
    void signInLinkRefused(const QString& text);

private:
    AppBus() = default;
};

}  // namespace corvane
