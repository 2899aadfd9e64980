#pragma once

#include <QString>

namespace corvane {

// Why a sign-in link was not used.
class AuthError {
public:
    enum class Kind {
        malformedCallback,  // not our link, or a token is missing
        differentAccount,   // the link signs in another user while someone is signed in
        declined,           // the link answers no sign-in started here and the user did not confirm it
    };

    static AuthError malformedCallback() { return AuthError(Kind::malformedCallback); }
    static AuthError differentAccount() { return AuthError(Kind::differentAccount); }
    static AuthError declined() { return AuthError(Kind::declined); }

    Kind kind() const { return kind_; }
    QString description() const;

    friend bool operator==(const AuthError&, const AuthError&) = default;

private:
    explicit AuthError(Kind kind) : kind_(kind) {}
    Kind kind_;
};

}  // namespace corvane
