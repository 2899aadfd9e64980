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
    static QList<Tip> tips();

    explicit DoneStepView(QWidget* parent = nullptr);
};

}  // namespace corvane
