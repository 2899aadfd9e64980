#pragma once

#include <QWidget>

#include "onboarding/SignInShowcase.h"

namespace corvane {

class CVText;

// One before-and-after example of the sign-in showcase on a frosted card:
// the app's tile and name with the gain badge, the rough request in quotes
// on one line, an arrow rule, the sharpened prompt and the caption.
class ShowcaseCard : public QWidget {
    Q_OBJECT
public:
    explicit ShowcaseCard(const SignInShowcase::Slide& slide, QWidget* parent = nullptr);

    CVText* beforeText() const { return before_; }
    CVText* afterText() const { return after_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CVText* before_;
    CVText* after_;
};

}  // namespace corvane
