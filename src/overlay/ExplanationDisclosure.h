#pragma once

#include <QWidget>

#include <functional>

#include "capture/ImprovementResult.h"

class QLabel;

namespace corvane {

// "What changed?": a disclosure row that opens the list of changes the
// service explained, each a summary and why. Texts are plain and wrap fully.
class ExplanationDisclosure : public QWidget {
    Q_OBJECT
public:
    ExplanationDisclosure(const Explanation& explanation, bool open, QWidget* parent = nullptr);

    void setOpen(bool open);
    bool isOpen() const { return open_; }
    // The measured height of the open list (0 while closed).
    double listHeight(int width) const;
    QWidget* toggleButton() const { return toggle_; }
    QWidget* changeList() const { return list_; }

Q_SIGNALS:
    void toggled();

private:
    QWidget* toggle_ = nullptr;
    QWidget* list_ = nullptr;
    bool open_ = false;
};

}  // namespace corvane
