#pragma once

#include "shell/PlaceholderPage.h"

class QLabel;
class QPushButton;

namespace corvane {

// Stands for the signed-in shell: says who is signed in and offers sign-out.
class ShellPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ShellPage(QWidget* parent = nullptr);
    QPushButton* signOutButton() const { return signOut_; }

private:
    void refresh();
    QLabel* who_;
    QPushButton* signOut_;
};

}  // namespace corvane
