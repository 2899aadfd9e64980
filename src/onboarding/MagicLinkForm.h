#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace corvane {

class AuthClient;
class BusyButton;
class CVButton;
class CVText;
class FormField;

// The two-stage e-mail code sign-in: an address, "Continue with email" (the
// service mails a six-digit code), then the code and "Verify", which signs in
// through the auth client. Success shows only as the session the client
// publishes; the screen that embeds the form replaces it then. Failures show
// in the form's error line. Has no title of its own.
class MagicLinkForm : public QWidget {
    Q_OBJECT
public:
    enum class Stage { email, sendingCode, code, verifyingCode };

    // Signs in through AuthClient::shared().
    explicit MagicLinkForm(QWidget* parent = nullptr);
    // `auth` must outlive the form.
    explicit MagicLinkForm(AuthClient& auth, QWidget* parent = nullptr);

    Stage stage() const { return stage_; }
    QString email() const;
    QString code() const;
    std::optional<QString> inlineError() const { return inlineError_; }

    // Trimmed, holds "@" and "." and has at least five characters.
    bool isEmailValid() const;
    static bool isEmailValid(const QString& email);
    // The number characters of `value`, at most the first six.
    static QString filteredCode(const QString& value);
    // The text shown when a failure has no description of its own.
    static QString sendFallbackText();
    static QString verifyFallbackText();

    // "Continue with email" / Return (isResend false) and "Resend code".
    void sendCode(bool isResend);
    // "Verify" / Return in the code field.
    void verifyCode();
    // "← Use a different email".
    void useDifferentEmail();
    // Shows `text` in the error line (a refusal from outside the form, such
    // as a sign-in link that was not used).
    void showError(const QString& text) { setInlineError(text); }

    QLineEdit* emailField() const;
    QLineEdit* codeField() const;
    BusyButton* sendButton() const { return send_; }
    BusyButton* verifyButton() const { return verify_; }
    CVButton* differentEmailButton() const { return differentEmail_; }
    CVButton* resendButton() const { return resend_; }
    QLabel* codePrompt() const { return prompt_; }
    CVText* errorLine() const { return error_; }
    QWidget* emailView() const { return emailView_; }
    QWidget* codeView() const { return codeView_; }

Q_SIGNALS:
    void stageChanged(corvane::MagicLinkForm::Stage stage);

private:
    friend struct MagicLinkFormTasks;

    void setStage(Stage stage);
    void setInlineError(std::optional<QString> error);
    void filterCode();
    void refresh();
    void refreshPrompt();

    AuthClient& auth_;
    Stage stage_ = Stage::email;
    std::optional<QString> inlineError_;

    QWidget* emailView_;
    FormField* emailField_;
    BusyButton* send_;
    QWidget* codeView_;
    QLabel* prompt_;
    FormField* codeField_;
    BusyButton* verify_;
    CVButton* differentEmail_;
    CVButton* resend_;
    CVText* error_;
};

}  // namespace corvane
