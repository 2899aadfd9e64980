#pragma once

#include <QStringList>
#include <QWidget>

namespace corvane {

// The first first-run step: the welcome, what the app does, how it works
// with the user's own shortcut as key caps, and three feature pills.
class WelcomeStepView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeStepView(const QStringList& keyCaps, QWidget* parent = nullptr);
};

}  // namespace corvane
