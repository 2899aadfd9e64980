#include "account/SignInError.h"

namespace corvane {

QString SignInError::description() const {
    return std::visit([](const auto& e) { return e.description(); }, value_);
}

}  // namespace corvane
