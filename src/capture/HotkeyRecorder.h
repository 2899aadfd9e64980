#pragma once

#include <QWidget>

#include <functional>

namespace corvane {

// A small focusable field that records one key combination: it takes the
// keyboard focus when shown and reports the first key pressed with Ctrl, Alt
// or Super held (Shift alone is not enough: that beeps). It always reads
// "Press a key combo…"; its user replaces it once a combination is taken.
// While it has the focus it records every key: Tab and the window's
// shortcuts included, and also the app's main shortcut and combinations
// other programs hold, whose grabs are set aside until it lets go. Escape
// alone is not a combination: it gives up recording.
class HotkeyRecorder : public QWidget {
    Q_OBJECT
public:
    using OnCapture = std::function<void(quint16 keyCode, quint32 modifiers)>;

    explicit HotkeyRecorder(OnCapture onCapture = {}, QWidget* parent = nullptr);

    ~HotkeyRecorder() override;

    void setOnCapture(OnCapture onCapture);
    QSize sizeHint() const override;
    // True while the grabs are set aside (the recorder holds the keyboard).
    bool isRecording() const { return setAside_; }

Q_SIGNALS:
    // A key came without Ctrl, Alt or Super (after the beep).
    void rejected();
    // Escape was pressed alone: the user keeps the shortcut they had.
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void takeFocusLater();
    void setGrabsAside();
    void restoreGrabs();

    bool setAside_ = false;

    OnCapture onCapture_;
};

}  // namespace corvane
