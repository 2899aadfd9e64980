#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace corvane {

// The card shown instead of a result when a request failed or was rate
// limited: a badge (symbol and title), the message (plain, selectable, never
// cut) and, on the rate-limit card, how long to wait.
class FailureCard : public QWidget {
    Q_OBJECT
public:
    // The failure card of an error kind's badge and its message.
    FailureCard(const QString& badgeSymbol, const QString& badgeTitle, const QString& message, QWidget* parent = nullptr);
    // The rate-limit card.
    static FailureCard* rateLimited(const QString& message, const std::optional<double>& retryAfter, QWidget* parent = nullptr);

    QLabel* badgeLabel() const { return badge_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* waitLabel() const { return wait_; }  // nullptr without a wait line
    const QString& badgeSymbol() const { return symbol_; }

private:
    FailureCard(const QString& badgeSymbol, const QString& badgeTitle, const QString& message, double messageOpacity,
                int spacing, const std::optional<QString>& waitLine, QWidget* parent);

    QString symbol_;
    QLabel* badge_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* wait_ = nullptr;
};

}  // namespace corvane
