#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

#include "design/CVButton.h"

class QHBoxLayout;

namespace corvane {

class CVText;

// A question or a notice in its own small window, drawn like the rest of the
// app: the logo, a title and a message in the brand face, and a row of the
// design system's buttons (the default one prominent, a destructive one red).
// Escape and the window's close button answer with the cancel button; Return
// presses the focused button, which is the default one when the alert opens.
class CVAlert : public QDialog {
    Q_OBJECT
public:
    enum class Role { normal, cancel, destructive };

    CVAlert(const QString& title, const QString& message, QWidget* parent = nullptr);

    QString title() const;
    QString message() const;
    // Buttons line up from the right edge in the order they are added.
    CVButton* addButton(const QString& text, Role role);
    void setDefaultButton(CVButton* button);
    CVButton* defaultButton() const { return default_; }
    QList<CVButton*> buttons() const { return buttons_; }
    // The button that closed the alert (the cancel button for Escape); null while open.
    CVButton* clickedButton() const { return clicked_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    CVText* title_;
    CVText* message_;
    QHBoxLayout* buttonRow_;
    QList<CVButton*> buttons_;
    QPointer<CVButton> default_;
    QPointer<CVButton> cancel_;
    QPointer<CVButton> clicked_;
};

}  // namespace corvane
