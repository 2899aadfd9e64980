#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace corvane {

// The windows' and the menu's one view of the signed-in session: whether
// someone is signed in, the sign-in steps and sign-out. Every operation yields
// the text to show the user on failure, or nothing on success.
class SessionBridge : public QObject {
    Q_OBJECT
public:
    static SessionBridge& shared();

    bool isSignedIn() const;
    std::optional<QString> email() const;

    // Asks the service to e-mail a one-time code.
    QCoro::Task<std::optional<QString>> requestEmailCode(QString email);
    // Signs in with the address and the code the user typed.
    QCoro::Task<std::optional<QString>> signInWithEmailCode(QString email, QString code);
    // Signs in from a sign-in link.
    QCoro::Task<std::optional<QString>> handleDeepLink(QUrl url);
    QCoro::Task<> signOut();

Q_SIGNALS:
    // After the published session changed.
    void sessionChanged();

private:
    SessionBridge();
};

}  // namespace corvane
