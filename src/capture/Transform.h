#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

#include "capture/HotkeyBinding.h"

namespace corvane {

// A named rewriting behaviour a hotkey can start.
struct Transform {
    QString id;
    QString name;
    QString detail;
    QString instruction;  // empty for the prompt engineer
    std::optional<HotkeyBinding> shortcut;
    bool isBuiltIn = false;
    bool isLocked = false;
    int sortIndex = 0;

    // "shortcut" is left out when there is none; every other key is required.
    QJsonObject toJson() const;
    static std::optional<Transform> fromJson(const QJsonValue& value);

    friend bool operator==(const Transform&, const Transform&) = default;
};

}  // namespace corvane
