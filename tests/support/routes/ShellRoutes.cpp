/*
 * Answers posted feedback with a fixed success, without looking at the body.
 */
#include "routes/FixtureRoutes.h"

namespace corvane::test::routes {

std::optional<Reply> shellRoutes(const Request& request) {
    if (request.method == "POST" && request.path == "/api/feedback")
        return FixtureService::json(200, std::string(R"({"ok":true})"));
    // A GET of the same path also ends here, unanswered.
    return std::nullopt;
}

}  // namespace corvane::test::routes
