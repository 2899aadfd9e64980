#pragma once

#include <QPlainTextEdit>

#include <functional>

namespace corvane {

// The field in which the user describes a refinement: 3 to 6 lines, a rounded
// tinted box whose border turns to the accent colour while it has the focus.
// Return sends a request that is not blank; Escape cancels.
class RefineInstructionField : public QPlainTextEdit {
    Q_OBJECT
public:
    struct Keys {
        std::function<bool()> canSubmit;
        std::function<void()> onSubmit;
        std::function<void()> onCancel;
        std::function<bool()> enabled;
    };

    explicit RefineInstructionField(Keys keys, QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    Keys keys_;
};

}  // namespace corvane
