/*
 * Answers questions about a failed service call and words it for the user and for the log. value_
 * holds one of four kinds of error, and the two text methods visit it with one overload for each,
 * so a new kind needs an overload in both.
 */
#include "data/ServiceError.h"

namespace corvane {

// Compares the status only when the kind is server, so a notSignedIn error matches no status.
bool ServiceError::isServerStatus(int status) const {
    const auto* n = network();
    return n && n->kind() == NetworkError::Kind::server && n->status() == status;
}

bool ServiceError::isCancelled() const {
    const auto* t = std::get_if<TransportError>(&value_);
    return t && t->isCancelled();
}

// Gives text only for a NetworkError; MemoriesStore::persist puts in its own sentence for the
// others.
std::optional<QString> ServiceError::userDescription() const {
    if (const auto* n = network()) return n->description();
    return std::nullopt;
}

QString ServiceError::userText() const {
    struct Visitor {
        QString operator()(const NetworkError& e) const { return e.description(); }
        QString operator()(const TransportError& e) const { return e.description(); }
        QString operator()(const json::DecodeError&) const { return QStringLiteral("The server's answer could not be read."); }
        QString operator()(const InvalidRequest&) const { return QStringLiteral("The request could not be made."); }
    };
    return std::visit(Visitor{}, value_);
}

QString ServiceError::diagnosticText() const {
    struct Visitor {
        QString operator()(const NetworkError& e) const {
            if (e.kind() == NetworkError::Kind::notSignedIn) return QStringLiteral("notSignedIn");
            return QStringLiteral("server(status: %1)").arg(e.status());
        }
        QString operator()(const TransportError& e) const { return e.description(); }
        QString operator()(const json::DecodeError& e) const { return e.description; }
        QString operator()(const InvalidRequest& e) const { return e.reason; }
    };
    return std::visit(Visitor{}, value_);
}

}  // namespace corvane
