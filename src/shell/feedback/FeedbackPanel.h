#pragma once

#include <QWidget>

#include <functional>

namespace corvane {

// The frameless floating window of the feedback card. Esc calls onCancel;
// dragging the background moves it.
class FeedbackPanel : public QWidget {
    Q_OBJECT
public:
    FeedbackPanel();

    std::function<void()> onCancel;
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A close from the window manager (Alt+F4) closes through onCancel.
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* content_ = nullptr;
    QPoint dragOffset_;
    bool dragging_ = false;
};

}  // namespace corvane
