#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace corvane::platform {

// One of the app's shortcuts in KDE's global shortcut service (kglobalaccel,
// which KWin runs on Plasma's Wayland session) over its D-Bus interface. The
// desktop owns the keys: presses arrive as the service's signal whatever
// window has the keyboard.
class KdeGlobalShortcut : public QObject {
    Q_OBJECT
public:
    // `component` and `action` name the shortcut to the service; the friendly
    // names are what Plasma's shortcut settings show.
    KdeGlobalShortcut(QString component, QString componentName, QString action, QString actionName,
                      QObject* parent = nullptr);

    struct Assignment {
        enum class Outcome { assigned, taken, unavailable };
        Outcome outcome = Outcome::unavailable;
        // When taken: who holds the keys, as Plasma names them.
        QString holderComponent;
        QString holderAction;
    };

    // Gives the shortcut `keys` (a Qt key with Qt's modifier bits), in place
    // of any it had.
    Assignment assign(int keys);
    // Takes the shortcut out of the service.
    void release();

Q_SIGNALS:
    void pressed();
    // The shortcut's key went up. Plasma repeats `pressed` while it is held.
    void released();

private Q_SLOTS:
    void onPressed(const QString& component, const QString& action, qlonglong timestamp);
    void onReleased(const QString& component, const QString& action, qlonglong timestamp);

private:
    QStringList actionId() const;
    bool listen();

    QString component_;
    QString componentName_;
    QString action_;
    QString actionName_;
    bool listening_ = false;
};

}  // namespace corvane::platform
