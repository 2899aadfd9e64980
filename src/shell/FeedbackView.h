#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "shell/FeedbackMode.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;

namespace corvane {

struct HttpResponse;

// The card of the feedback window: a message editor that sends its trimmed
// text to "/api/feedback".
class FeedbackView : public QWidget {
    Q_OBJECT
public:
    enum class Phase { idle, sending, success, failure };

    FeedbackView(FeedbackMode mode, std::function<void()> onDismiss, QWidget* parent = nullptr);

    FeedbackMode mode() const { return mode_; }
    Phase phase() const { return phase_; }
    QString message() const;
    void setMessage(const QString& text);

    // The Send action.
    void send();
    // Applies the outcome of one request: success only for status 200.
    void handleSendResult(std::optional<int> status);

    QPushButton* sendButton() const { return sendButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* failureLabel() const { return failureLabel_; }

Q_SIGNALS:
    void phaseChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setPhase(Phase phase);
    void refresh();

    FeedbackMode mode_;
    std::function<void()> onDismiss_;
    Phase phase_ = Phase::idle;
    QStackedLayout* body_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    QWidget* footer_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace corvane
