#pragma once

#include <QWidget>

#include <functional>

namespace corvane {

// The one floating panel that hosts every overlay: frameless, transparent,
// above other windows. It takes the keyboard (X11 delivers keys only to the
// focused window) and handles Return, Enter, Escape and Tab that no view of
// the slab consumed.
class OverlayPanel : public QWidget {
    Q_OBJECT
public:
    explicit OverlayPanel(QWidget* parent = nullptr);

    std::function<void()> onCancel;
    std::function<void()> onAccept;
    // True when it handled the key.
    std::function<bool()> onTab;

    // The drag handle calls this when the user starts moving the panel.
    void noteUserMove() { Q_EMIT userMoveStarted(); }

Q_SIGNALS:
    void moved();
    void userMoveStarted();

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* e) override;
    // A close from the window manager (its close button, Alt+F4) is a cancel.
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};

}  // namespace corvane
