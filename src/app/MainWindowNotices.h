#pragma once

#include <QMap>
#include <QWidget>

class QVBoxLayout;

namespace corvane {

class AuthClient;
class UserDefaults;

// The strip at the top of the main window that says what the app cannot do
// for the user in this run: remember the sign-in, save the settings. Each
// notice is said once; it stays until the user dismisses it or its cause
// goes away. Hidden while there is nothing to say.
class MainWindowNotices : public QWidget {
    Q_OBJECT
public:
    enum class Kind { sessionNotRemembered, settingsNotSaved };
    static QString text(Kind kind);

    explicit MainWindowNotices(QWidget* parent = nullptr);

    // Shows the notices these stores call for, now and whenever they change.
    void watch(UserDefaults& defaults, AuthClient& auth);

    // Shows `kind` unless it is showing or was dismissed since it was last posted.
    void post(Kind kind);
    // Removes `kind`: its cause went away, so a later post shows it again.
    void withdraw(Kind kind);
    void dismiss(Kind kind);
    bool isShowing(Kind kind) const { return rows_.contains(kind); }

private:
    void removeRow(Kind kind);

    QVBoxLayout* stack_ = nullptr;
    QMap<Kind, QWidget*> rows_;
    QMap<Kind, bool> dismissed_;
};

}  // namespace corvane
