#pragma once

#include <QCoroTask>
#include <QString>

#include <expected>

#include "account/MagicLinkError.h"

namespace corvane {

// Asks the service to e-mail a one-time sign-in code: POST "/api/auth/magic-link".
namespace MagicLinkClient {

// {"email": address, "from": "app"}
QByteArray requestBody(const QString& email);

// Any 2xx is success (the answer body is ignored).
QCoro::Task<std::expected<void, MagicLinkError>> sendCode(QString email);

}  // namespace MagicLinkClient
}  // namespace corvane
