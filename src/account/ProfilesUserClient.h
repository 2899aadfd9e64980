#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <expected>
#include <optional>
#include <variant>

#include "account/ModelTier.h"
#include "account/NetworkError.h"
#include "core/HttpSession.h"
#include "core/Json.h"

namespace corvane {

// Reads and updates the signed-in user's profile row: GET and PATCH
// "/api/profiles_user". Both answers are {"profiles_user": <row>}.
namespace ProfilesUserClient {

struct Row {
    QString userId;
    std::optional<QString> displayName;
    bool historyEnabled = false;
    QString defaultModel;
    std::optional<OutputStyle> preferredOutputStyle;

    // "user_id", "history_enabled" and "default_model" are required;
    // "display_name" and "preferred_output_style" may be missing or null; a
    // style that is not one of the three raw values fails the whole row.
    static json::Decoded<Row> fromJson(const QJsonObject& obj);
    friend bool operator==(const Row&, const Row&) = default;
};

// What a profile request can fail with: the service's refusal (or no
// session), a request that got no answer, or an answer that does not decode.
class Error {
public:
    using Value = std::variant<NetworkError, TransportError, json::DecodeError>;

    Error(NetworkError e) : value_(std::move(e)) {}
    Error(TransportError e) : value_(std::move(e)) {}
    Error(json::DecodeError e) : value_(std::move(e)) {}

    const Value& value() const { return value_; }
    // The text for the user when the error has one (service and network
    // errors do; an undecodable answer does not).
    std::optional<QString> localizedDescription() const;
    // The text for the log.
    QString debugDescription() const;

    friend bool operator==(const Error&, const Error&) = default;

private:
    Value value_;
};

template <typename T>
using Result = std::expected<T, Error>;

// The update body: only the given fields, never null.
QByteArray patchBody(std::optional<bool> historyEnabled, const std::optional<QString>& displayName,
                     std::optional<OutputStyle> outputStyle, const std::optional<QString>& modelId);

QCoro::Task<Result<Row>> fetch();
QCoro::Task<Result<Row>> patch(std::optional<bool> historyEnabled, std::optional<QString> displayName,
                               std::optional<OutputStyle> outputStyle, std::optional<QString> modelId);

}  // namespace ProfilesUserClient
}  // namespace corvane
