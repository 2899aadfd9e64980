/*
 * Defines the error of a sign-in code request by giving a shared base template its own kinds and
 * texts.
 */
#pragma once

#include "account/SignInRequestError.h"

namespace corvane {

// Stands outside the class because the base takes it as a template argument, before the class body
// is complete.
enum class MagicLinkErrorKind { server, invalidEndpoint, invalidResponse, transport };

// Why asking the service to e-mail a sign-in code failed.
class MagicLinkError : public SignInRequestError<MagicLinkError, MagicLinkErrorKind> {
public:
    static MagicLinkError invalidEndpoint() { return MagicLinkError(Kind::invalidEndpoint); }
    static MagicLinkError invalidResponse() { return MagicLinkError(Kind::invalidResponse); }

    QString description() const;

    friend bool operator==(const MagicLinkError&, const MagicLinkError&) = default;

private:
    // Gives the base access to the private constructor.
    friend class SignInRequestError<MagicLinkError, MagicLinkErrorKind>;
    explicit MagicLinkError(Kind kind) : SignInRequestError(kind) {}
};

}  // namespace corvane
