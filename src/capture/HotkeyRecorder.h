#pragma once

#include <QWidget>

#include <functional>

namespace corvane {

// A small focusable field that records one key combination: it takes the
// keyboard focus when shown and reports the first key pressed with Ctrl, Alt
// or Super held (Shift alone is not enough: that beeps). It always reads
// "Press a key combo…"; its user replaces it once a combination is taken.
class HotkeyRecorder : public QWidget {
    Q_OBJECT
public:
    using OnCapture = std::function<void(quint16 keyCode, quint32 modifiers)>;

    explicit HotkeyRecorder(OnCapture onCapture = {}, QWidget* parent = nullptr);

    void setOnCapture(OnCapture onCapture);
    QSize sizeHint() const override;

Q_SIGNALS:
    // A key came without Ctrl, Alt or Super (after the beep).
    void rejected();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void takeFocusLater();

    OnCapture onCapture_;
};

}  // namespace corvane
