#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <expected>
#include <optional>

namespace corvane::json {

// Why a strict decode failed; the text names the key and the problem.
struct DecodeError {
    QString description;
    friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

template <typename T>
using Decoded = std::expected<T, DecodeError>;

Decoded<QJsonObject> parseObject(const QByteArray& bytes);
Decoded<QJsonArray> parseArray(const QByteArray& bytes);

// Required keys: present, not null, of the right JSON type.
Decoded<QString> requireString(const QJsonObject& obj, QLatin1StringView key);
Decoded<double> requireNumber(const QJsonObject& obj, QLatin1StringView key);
Decoded<bool> requireBool(const QJsonObject& obj, QLatin1StringView key);
// A JSON number with no fractional part that fits in 64 bits.
Decoded<qint64> requireInteger(const QJsonObject& obj, QLatin1StringView key);
Decoded<QJsonObject> requireObject(const QJsonObject& obj, QLatin1StringView key);
Decoded<QJsonArray> requireArray(const QJsonObject& obj, QLatin1StringView key);

// Optional keys: missing or null give nullopt; a value of another type fails.
Decoded<std::optional<QString>> optionalString(const QJsonObject& obj, QLatin1StringView key);
Decoded<std::optional<double>> optionalNumber(const QJsonObject& obj, QLatin1StringView key);
Decoded<std::optional<bool>> optionalBool(const QJsonObject& obj, QLatin1StringView key);

// Whole-number check used for integer fields inside arrays.
Decoded<qint64> asInteger(const QJsonValue& value, QLatin1StringView what);

QByteArray compact(const QJsonObject& obj);
QByteArray compact(const QJsonArray& array);

}  // namespace corvane::json
