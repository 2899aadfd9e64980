/*
 * Parses JSON bytes and reads typed values out of objects, giving back either the value or a
 * DecodeError. The required readers go through present() and then check the JSON type before
 * converting, because Qt's conversions quietly return a default on a mismatch. The optional
 * readers do their own lookup, so that an absent or null key is a success while a wrong type still
 * fails. Nothing here keeps state between calls.
 */
#include "core/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace corvane::json {
namespace {

DecodeError missing(QLatin1StringView key) {
    return {QStringLiteral("No value associated with key \"%1\".").arg(key)};
}

DecodeError mismatch(QLatin1StringView key, const char* expected) {
    return {QStringLiteral("Expected %1 value for key \"%2\".").arg(QLatin1String(expected), key)};
}

// An explicit null counts as missing, so {"a": null} and {} give the same error for "a". The
// required readers can therefore take a returned value as non-null and check only its type.
Decoded<QJsonValue> present(const QJsonObject& obj, QLatin1StringView key) {
    const auto it = obj.constFind(key);
    if (it == obj.constEnd() || it->isNull() || it->isUndefined()) return std::unexpected(missing(key));
    return *it;
}

}  // namespace

Decoded<QJsonObject> parseObject(const QByteArray& bytes) {
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError)
        return std::unexpected(DecodeError{QStringLiteral("The data isn't valid JSON (%1).").arg(err.errorString())});
    // An array at the top level is valid JSON and passes the parser, so the shape is checked
    // separately.
    if (!doc.isObject()) return std::unexpected(DecodeError{QStringLiteral("Expected a JSON object at the top level.")});
    return doc.object();
}

Decoded<QJsonArray> parseArray(const QByteArray& bytes) {
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError)
        return std::unexpected(DecodeError{QStringLiteral("The data isn't valid JSON (%1).").arg(err.errorString())});
    if (!doc.isArray()) return std::unexpected(DecodeError{QStringLiteral("Expected a JSON array at the top level.")});
    return doc.array();
}

Decoded<QString> requireString(const QJsonObject& obj, QLatin1StringView key) {
    auto v = present(obj, key);
    if (!v) return std::unexpected(v.error());
    if (!v->isString()) return std::unexpected(mismatch(key, "a string"));
    return v->toString();
}

Decoded<double> requireNumber(const QJsonObject& obj, QLatin1StringView key) {
    auto v = present(obj, key);
    if (!v) return std::unexpected(v.error());
    if (!v->isDouble()) return std::unexpected(mismatch(key, "a number"));
    return v->toDouble();
}

Decoded<bool> requireBool(const QJsonObject& obj, QLatin1StringView key) {
    auto v = present(obj, key);
    if (!v) return std::unexpected(v.error());
    if (!v->isBool()) return std::unexpected(mismatch(key, "a boolean"));
    return v->toBool();
}

// The number is examined as a double, so 3.0 passes as 3 and 3.5 fails.
Decoded<qint64> asInteger(const QJsonValue& value, QLatin1StringView what) {
    if (!value.isDouble()) return std::unexpected(mismatch(what, "an integer"));
    const double d = value.toDouble();
    // The limit is 2^53, itself allowed. Beyond it neighbouring whole numbers share one double, so
    // the value could differ from the one written; it also keeps the cast below well inside
    // qint64's range.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.007199254740992e15)
        return std::unexpected(mismatch(what, "an integer"));
    return static_cast<qint64>(d);
}

Decoded<qint64> requireInteger(const QJsonObject& obj, QLatin1StringView key) {
    auto v = present(obj, key);
    if (!v) return std::unexpected(v.error());
    // Passing the key on lets a failed whole-number check name the field.
    return asInteger(*v, key);
}

Decoded<QJsonObject> requireObject(const QJsonObject& obj, QLatin1StringView key) {
    auto v = present(obj, key);
    if (!v) return std::unexpected(v.error());
    if (!v->isObject()) return std::unexpected(mismatch(key, "an object"));
    return v->toObject();
}

Decoded<QJsonArray> requireArray(const QJsonObject& obj, QLatin1StringView key) {
    auto v = present(obj, key);
    if (!v) return std::unexpected(v.error());
    if (!v->isArray()) return std::unexpected(mismatch(key, "an array"));
    return v->toArray();
}

Decoded<std::optional<QString>> optionalString(const QJsonObject& obj, QLatin1StringView key) {
    const auto it = obj.constFind(key);
    // This is a success that holds an empty optional, so callers have two layers to test: the
    // outer one for failure, the inner one for absence.
    if (it == obj.constEnd() || it->isNull() || it->isUndefined()) return std::optional<QString>{};
    if (!it->isString()) return std::unexpected(mismatch(key, "a string"));
    return std::optional<QString>{it->toString()};
}

Decoded<std::optional<double>> optionalNumber(const QJsonObject& obj, QLatin1StringView key) {
    const auto it = obj.constFind(key);
    if (it == obj.constEnd() || it->isNull() || it->isUndefined()) return std::optional<double>{};
    if (!it->isDouble()) return std::unexpected(mismatch(key, "a number"));
    return std::optional<double>{it->toDouble()};
}

Decoded<std::optional<bool>> optionalBool(const QJsonObject& obj, QLatin1StringView key) {
    const auto it = obj.constFind(key);
    if (it == obj.constEnd() || it->isNull() || it->isUndefined()) return std::optional<bool>{};
    if (!it->isBool()) return std::unexpected(mismatch(key, "a boolean"));
    return std::optional<bool>{it->toBool()};
}

// Compact output has no line breaks or indentation, so each document fits on one line.
QByteArray compact(const QJsonObject& obj) { return QJsonDocument(obj).toJson(QJsonDocument::Compact); }
QByteArray compact(const QJsonArray& array) { return QJsonDocument(array).toJson(QJsonDocument::Compact); }

}  // namespace corvane::json
