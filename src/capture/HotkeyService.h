#pragma once

#include <QtGlobal>

#include <expected>
#include <functional>
#include <optional>

#include "capture/HotkeyError.h"

namespace corvane {

// One system-wide key combination with its handler. All services share one
// process-wide press handler and a registry from hot-key id to service.
// GUI thread only.
class HotkeyService {
public:
    using Handler = std::function<void()>;

    HotkeyService() = default;
    // Releases the registration too: a grab without its service would swallow
    // the combination for nothing.
    ~HotkeyService();
    HotkeyService(const HotkeyService&) = delete;
    HotkeyService& operator=(const HotkeyService&) = delete;

    // Registers the combination; the handler runs on the GUI thread on every
    // press. Registering the combination already held only swaps the handler.
    // A new combination is registered before the old one is released, so a
    // refused combination leaves the old one working.
    std::expected<void, HotkeyError> registerHotkey(quint32 keyCode, quint32 modifiers, Handler handler);
    void unregister();

    bool isRegistered() const { return hotkeyRef_ != 0; }
    quint32 assignedID() const { return assignedID_; }
    std::optional<quint32> registeredKeyCode() const { return registeredKeyCode_; }
    std::optional<quint32> registeredModifiers() const { return registeredModifiers_; }

    // Runs the handler of the service registered under `id`, if any.
    static void dispatchHotKey(quint32 id);
    // True once the process-wide press handler is installed.
    static bool eventHandlerInstalled();
    // "CRVN" as a big-endian four-character code.
    static quint32 hotKeySignature();

private:
    quint64 hotkeyRef_ = 0;
    quint32 assignedID_ = 0;
    std::optional<quint32> registeredKeyCode_;
    std::optional<quint32> registeredModifiers_;
    Handler handler_;
};

}  // namespace corvane
