#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// Where authenticated requests get their bearer token. The signed-in session
// (AuthClient) installs itself as the provider; until one is installed there
// is no token. The provider never fails: it yields a token, refreshed first
// when it is about to expire, or nothing when there is no usable session.
using AccessTokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

void setAccessTokenProvider(AccessTokenProvider provider);
bool hasAccessTokenProvider();
QCoro::Task<std::optional<QString>> validAccessToken();

}  // namespace corvane
