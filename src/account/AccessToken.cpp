/*
 * Holds one process-wide token provider and asks it for a token on request.
 */
#include "account/AccessToken.h"

namespace corvane {
namespace {
AccessTokenProvider& installed() {
    static AccessTokenProvider provider;
    return provider;
}
}  // namespace

void setAccessTokenProvider(AccessTokenProvider provider) { installed() = std::move(provider); }

bool hasAccessTokenProvider() { return bool(installed()); }

QCoro::Task<std::optional<QString>> validAccessToken() {
    // The coroutine keeps its own copy, so replacing the provider during the wait cannot destroy
    // the running callable.
    auto provider = installed();
    if (!provider) co_return std::nullopt;
    co_return co_await provider();
}

}  // namespace corvane
