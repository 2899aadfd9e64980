#pragma once

#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>

#include "design/Theme.h"
#include "shell/feedback/FeedbackMode.h"

class QPlainTextEdit;
class QStackedLayout;

namespace corvane {

struct HttpResponse;
class CVButton;
class CVSpinner;
class CVText;

// The card of the feedback window: a message editor that sends its trimmed
// text to "/api/feedback", drawn as a glass card inset in its frame.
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

    CVButton* sendButton() const { return sendButton_; }
    CVButton* cancelButton() const { return cancelButton_; }
    CVButton* closeButton() const { return closeButton_; }
    CVText* failureLabel() const { return failureLabel_; }
    CVSpinner* sendSpinner() const { return sendSpinner_; }

    // The card, in the view's coordinates: all of the view that is drawn.
    static QPainterPath cardShape(const QSize& viewSize);

Q_SIGNALS:
    void phaseChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setPhase(Phase phase);
    void refresh();
    void placeSpinner();
    void applySchemeToEditor(ColorScheme scheme);

    FeedbackMode mode_;
    std::function<void()> onDismiss_;
    Phase phase_ = Phase::idle;
    QStackedLayout* body_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    CVText* failureLabel_ = nullptr;
    CVText* successText_ = nullptr;
    QWidget* footer_ = nullptr;
    CVButton* sendButton_ = nullptr;
    CVButton* cancelButton_ = nullptr;
    CVButton* closeButton_ = nullptr;
    CVSpinner* sendSpinner_ = nullptr;
};

}  // namespace corvane
