#pragma once

#include "onboarding/LabelButton.h"

namespace corvane {

class CVSpinner;
class SymbolView;

// The sign-in form's full-width prominent button: a symbol and a title at
// the leading edge; while its operation runs a spinner and the busy title.
class BusyButton : public LabelButton {
    Q_OBJECT
public:
    BusyButton(const QString& symbolName, const QString& title, const QString& busyTitle, QWidget* parent = nullptr);

    bool isBusy() const { return busy_; }
    void setBusy(bool busy);
    QString title() const;

private:
    SymbolView* symbol_;
    CVSpinner* spinner_;
    CVText* title_;
    QString idleTitle_;
    QString busyTitle_;
    bool busy_ = false;
};

}  // namespace corvane
