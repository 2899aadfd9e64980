#pragma once

#include <functional>

#include "shell/PlaceholderPage.h"

class QPushButton;

namespace corvane {

// Stands for the first-run flow: says what it is and finishes it.
class FirstRunPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit FirstRunPage(std::function<void()> onComplete, QWidget* parent = nullptr);
    QPushButton* finishButton() const { return finish_; }

private:
    QPushButton* finish_;
};

}  // namespace corvane
