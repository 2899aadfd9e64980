#pragma once

#include <QWidget>

namespace corvane {

// The last first-run step: "Quillory is live", a line on what happens next
// and three tips (use it anywhere, the tray icon, the dashboard).
class DoneStepView : public QWidget {
    Q_OBJECT
public:
    struct Tip {
        QString symbol;
        QString title;
        QString detail;
    };
    // `trayShown`: whether the desktop shows the tray icon.
    static QList<Tip> tips(bool trayShown);

    explicit DoneStepView(bool trayShown, QWidget* parent = nullptr);
};

}  // namespace corvane
