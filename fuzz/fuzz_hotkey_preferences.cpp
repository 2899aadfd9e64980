// Hotkey values from the preferences: the stored JSON form, and any key code
// and modifier bits shown as key caps.
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

#include "FuzzInput.h"
#include "capture/HotkeyBinding.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytes(data, size));
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue();
    if (const auto binding = HotkeyBinding::fromJson(value)) {
        (void)binding->displayString();
        (void)binding->keyCaps();
    }
    if (size >= 8) {
        HotkeyBinding raw;
        std::memcpy(&raw.keyCode, data, 4);
        std::memcpy(&raw.modifiers, data + 4, 4);
        (void)raw.displayString();
        (void)raw.keyCaps();
        (void)HotkeyBinding::fromJson(raw.toJson());
    }
    return 0;
}
