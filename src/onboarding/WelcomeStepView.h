#pragma once

#include <QStringList>
#include <QWidget>

namespace corvane {

// The first first-run step: the welcome, what the app does, how it works
// with the user's own shortcut as key caps, and three feature pills.
class WelcomeStepView : public QWidget {
    Q_OBJECT
public:
    // `trayShown`: whether the desktop shows the tray icon.
    WelcomeStepView(const QStringList& keyCaps, bool trayShown, QWidget* parent = nullptr);
};

}  // namespace corvane
