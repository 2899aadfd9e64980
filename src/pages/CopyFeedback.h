#pragma once

#include <QObject>
#include <QString>

namespace corvane::pages {

// The "Copied" state of a copy button: copy() replaces the clipboard with one
// plain text and holds the flag for a fixed time. Every copy schedules its own
// reset, so a second press does not extend the first one.
class CopyFeedback : public QObject {
    Q_OBJECT
public:
    CopyFeedback(double seconds, QObject* parent);

    bool isCopied() const { return copied_; }
    double seconds() const { return seconds_; }
    void copy(const QString& text);

Q_SIGNALS:
    void changed();

private:
    void setCopied(bool copied);

    double seconds_;
    bool copied_ = false;
};

}  // namespace corvane::pages
