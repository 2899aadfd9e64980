#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace corvane {

// The questions and refusals that a sign-in link brings up over the main window.
namespace SignInLinkDialogs {

// "Sign in as …?": true when the user chose to sign in. `email` is the
// account the link signs into, when known.
QCoro::Task<bool> confirmUnrequestedLink(QWidget* parent, std::optional<QString> email);

// Shows why a link was not used (signed in, or the first run on screen).
void showRefusal(QWidget* parent, const QString& text);

// Object names of the two dialogs (tests and screenshots look them up).
inline constexpr const char* confirmationName = "signInLinkConfirmation";
inline constexpr const char* refusalName = "signInLinkRefusal";

}  // namespace SignInLinkDialogs
}  // namespace corvane
