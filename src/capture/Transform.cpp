/*
 * Converts a transform to and from the JSON object it is stored as. Reading is all or nothing: if
 * a required key can't be read or a shortcut doesn't parse, the result is no value rather than a
 * half-filled transform, and TransformStore::load() then falls back to the built-in list.
 */
#include "capture/Transform.h"

#include "core/Json.h"

#include <limits>

namespace corvane {

QJsonObject Transform::toJson() const {
    QJsonObject obj{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("detail"), detail},
        {QStringLiteral("instruction"), instruction},
        {QStringLiteral("isBuiltIn"), isBuiltIn},
        {QStringLiteral("isLocked"), isLocked},
        {QStringLiteral("sortIndex"), sortIndex},
    };
    if (shortcut) obj.insert(QStringLiteral("shortcut"), shortcut->toJson());
    return obj;
}

std::optional<Transform> Transform::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject obj = value.toObject();
    auto id = json::requireString(obj, QLatin1StringView("id"));
    auto name = json::requireString(obj, QLatin1StringView("name"));
    auto detail = json::requireString(obj, QLatin1StringView("detail"));
    auto instruction = json::requireString(obj, QLatin1StringView("instruction"));
    auto isBuiltIn = json::requireBool(obj, QLatin1StringView("isBuiltIn"));
    auto isLocked = json::requireBool(obj, QLatin1StringView("isLocked"));
    auto sortIndex = json::requireInteger(obj, QLatin1StringView("sortIndex"));
    if (!id || !name || !detail || !instruction || !isBuiltIn || !isLocked || !sortIndex) return std::nullopt;
    // Checked before the cast to int below: 3000000000, for instance, rejects the object instead
    // of arriving as some other number.
    if (*sortIndex < std::numeric_limits<int>::min() || *sortIndex > std::numeric_limits<int>::max())
        return std::nullopt;
    // The values follow the member order of the struct. The first four are all strings, so
    // swapping two would still compile.
    Transform t{*id, *name, *detail, *instruction, std::nullopt, *isBuiltIn, *isLocked, int(*sortIndex)};
    const QJsonValue shortcut = obj.value(QStringLiteral("shortcut"));
    // An explicit null counts as no shortcut, like an absent key.
    if (!shortcut.isUndefined() && !shortcut.isNull()) {
        t.shortcut = HotkeyBinding::fromJson(shortcut);
        if (!t.shortcut) return std::nullopt;
    }
    return t;
}

}  // namespace corvane
