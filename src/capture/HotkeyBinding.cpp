/*
 * Turns a key combination into the texts shown to the user and moves it in and out of the user
 * defaults and JSON. Both readers get signed 64-bit numbers and pass them through one range check,
 * because the fields are unsigned 32-bit. They treat bad input differently: loading falls back to
 * the default combination, while JSON parsing returns nothing and leaves the choice to its caller.
 * Only loading also insists on Ctrl, Alt or Super.
 */
#include "capture/HotkeyBinding.h"

#include "core/Json.h"
#include "core/UserDefaults.h"

#include <limits>

namespace corvane {
namespace {

const QString keyCodeKey = QStringLiteral("Corvane.hotkey.keyCode");
const QString modifiersKey = QStringLiteral("Corvane.hotkey.modifiers");

// Out-of-range numbers are refused rather than cut down: 4294967296 would otherwise wrap to 0,
// which is the code of the A key. An absent value stays absent.
std::optional<quint32> asUInt32(std::optional<qint64> value) {
    if (!value || *value < 0 || *value > qint64(std::numeric_limits<quint32>::max())) return std::nullopt;
    return quint32(*value);
}

}  // namespace

// The codes do not follow the order of letters or digits (22 is "6", 23 is "5"), so each name
// needs its own row. A code without a row still gets a label of its own: 99 reads "Key#99".
QString HotkeyBinding::keyName(quint32 keyCode) {
    switch (keyCode) {
    case 0: return QStringLiteral("A");
    case 1: return QStringLiteral("S");
    case 2: return QStringLiteral("D");
    case 3: return QStringLiteral("F");
    case 4: return QStringLiteral("H");
    case 5: return QStringLiteral("G");
    case 6: return QStringLiteral("Z");
    case 7: return QStringLiteral("X");
    case 8: return QStringLiteral("C");
    case 9: return QStringLiteral("V");
    case 11: return QStringLiteral("B");
    case 12: return QStringLiteral("Q");
    case 13: return QStringLiteral("W");
    case 14: return QStringLiteral("E");
    case 15: return QStringLiteral("R");
    case 16: return QStringLiteral("Y");
    case 17: return QStringLiteral("T");
    case 18: return QStringLiteral("1");
    case 19: return QStringLiteral("2");
    case 20: return QStringLiteral("3");
    case 21: return QStringLiteral("4");
    case 22: return QStringLiteral("6");
    case 23: return QStringLiteral("5");
    case 25: return QStringLiteral("9");
    case 26: return QStringLiteral("7");
    case 28: return QStringLiteral("8");
    case 29: return QStringLiteral("0");
    case 31: return QStringLiteral("O");
    case 32: return QStringLiteral("U");
    case 34: return QStringLiteral("I");
    case 35: return QStringLiteral("P");
    case 36: return QStringLiteral("\u21A9");
    case 37: return QStringLiteral("L");
    case 38: return QStringLiteral("J");
    case 40: return QStringLiteral("K");
    case 45: return QStringLiteral("N");
    case 46: return QStringLiteral("M");
    case 48: return QStringLiteral("Tab");
    case 49: return QStringLiteral("Space");
    case 53: return QStringLiteral("Esc");
    default: return QStringLiteral("Key#%1").arg(keyCode);
    }
}

// The order is fixed, whatever the mask: 0x1800 with key 49 gives Ctrl, Alt, Space. Bits outside
// the four named modifiers are not shown, so two unequal bindings can read the same.
QStringList HotkeyBinding::keyCaps() const {
    QStringList caps;
    if (modifiers & control) caps << QStringLiteral("Ctrl");
    if (modifiers & option) caps << QStringLiteral("Alt");
    if (modifiers & shift) caps << QStringLiteral("Shift");
    if (modifiers & command) caps << QStringLiteral("Super");
    caps << keyName(keyCode);
    return caps;
}

QString HotkeyBinding::displayString() const {
    return keyCaps().join(u'+');
}

void HotkeyBinding::save(const HotkeyBinding& binding) {
    auto& defaults = UserDefaults::standard();
    defaults.setInteger(keyCodeKey, binding.keyCode);
    defaults.setInteger(modifiersKey, binding.modifiers);
}

HotkeyBinding HotkeyBinding::load() {
    auto& defaults = UserDefaults::standard();
    const auto keyCode = asUInt32(defaults.integer(keyCodeKey));
    const auto modifiers = asUInt32(defaults.integer(modifiersKey));
    // Both halves must be present, or a saved key would be paired with modifiers nobody chose. The
    // test is for presence, not for zero: key code 0 is valid.
    if (!keyCode || !modifiers) return defaultBinding();
    // A combination without Control, Alt or Super would be grabbed from all
    // typing (Shift+A types "A" everywhere): treat it as unusable.
    if ((*modifiers & (control | option | command)) == 0) return defaultBinding();
    return HotkeyBinding{*keyCode, *modifiers};
}

QJsonObject HotkeyBinding::toJson() const {
    // Widened to qint64 because QJsonValue has no unsigned 32-bit form; values above 2147483647
    // stay positive this way.
    return QJsonObject{{QStringLiteral("keyCode"), qint64(keyCode)}, {QStringLiteral("modifiers"), qint64(modifiers)}};
}

// Accepts any pair in range, a Shift-only combination included, which load() would replace with
// the default. A caller that means to register the result has to check the modifiers itself.
std::optional<HotkeyBinding> HotkeyBinding::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject obj = value.toObject();
    auto keyCode = json::requireInteger(obj, QLatin1StringView("keyCode"));
    auto modifiers = json::requireInteger(obj, QLatin1StringView("modifiers"));
    if (!keyCode || !modifiers) return std::nullopt;
    const auto k = asUInt32(*keyCode);
    const auto m = asUInt32(*modifiers);
    if (!k || !m) return std::nullopt;
    return HotkeyBinding{*k, *m};
}

}  // namespace corvane
