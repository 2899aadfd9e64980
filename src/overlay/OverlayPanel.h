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

Q_SIGNALS:
    void moved();

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};

}  // namespace corvane
