#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace corvane {

class AuthClient;
class CVText;
class MagicLinkForm;

// The sign-in step: the e-mail code form (at most 320 wide) while no one is
// signed in, "Signed in as …" once a session is published. A sign-out brings
// back an empty form.
class SignInStepView : public QWidget {
    Q_OBJECT
public:
    explicit SignInStepView(AuthClient& auth, QWidget* parent = nullptr);

    static QString signedInText(const std::optional<QString>& email);

    MagicLinkForm* form() const;
    QWidget* signedInRow() const { return signedIn_; }
    CVText* signedInLabel() const { return signedInText_; }

private:
    void refresh();

    AuthClient& auth_;
    QWidget* body_;
    QWidget* signedIn_;
    CVText* signedInText_;
    QPointer<MagicLinkForm> form_;
};

}  // namespace corvane
