#pragma once

#include <QWidget>

namespace corvane {

class AuthClient;
class MagicLinkForm;
class SignInShowcase;

// The signed-out screen: a 400-point panel with the brand, a short welcome,
// the e-mail code form and the terms line, beside the rotating showcase
// that fills the rest. It keeps no state; signing in publishes a session,
// on which the caller replaces it.
class SignInView : public QWidget {
    Q_OBJECT
public:
    // Signs in through AuthClient::shared().
    explicit SignInView(QWidget* parent = nullptr);
    // `auth` must outlive the view.
    explicit SignInView(AuthClient& auth, QWidget* parent = nullptr);

    static constexpr int panelWidth = 400;
    // The panel's fill: rgb(20, 23, 29) in the dark scheme, white otherwise.
    static QColor panelFill(bool dark);

    QWidget* panel() const { return panel_; }
    MagicLinkForm* form() const { return form_; }
    SignInShowcase* showcase() const { return showcase_; }

private:
    QWidget* panel_;
    MagicLinkForm* form_;
    SignInShowcase* showcase_;
};

}  // namespace corvane
