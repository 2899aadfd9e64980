/*
 * Connects system-wide key grabs to the services that own them. The first registration installs
 * one press handler for the whole process; a press arrives there with an id, and the registry
 * leads from that id to the service whose handler runs. The registry holds plain pointers, so a
 * service has to take its entry out before it is destroyed. The shared state has no lock, hence
 * the single thread.
 */
#include "capture/HotkeyService.h"

#include "core/Log.h"
#include "platform/HotkeyGrabber.h"

#include <map>

namespace corvane {
namespace {

using platform::HotkeyGrabber;

const Log& log() {
    static const Log l("hotkey");
    return l;
}

std::map<quint32, HotkeyService*>& hotKeyRegistry() {
    static std::map<quint32, HotkeyService*> registry;
    return registry;
}

quint64 hotKeyHandlerRef = 0;
// Starts at 1 because an assignedID_ of 0 means "no registration".
quint32 nextHotKeyID = 1;

}  // namespace

quint32 HotkeyService::hotKeySignature() {
    static const quint32 signature = (quint32('C') << 24) | (quint32('R') << 16) | (quint32('V') << 8) | quint32('N');
    return signature;
}

bool HotkeyService::eventHandlerInstalled() {
    return hotKeyHandlerRef != 0;
}

HotkeyService::~HotkeyService() {
    unregister();
}

std::expected<void, HotkeyError> HotkeyService::registerHotkey(quint32 keyCode, quint32 modifiers, Handler handler) {
    if (hotkeyRef_ != 0 && registeredKeyCode_ == keyCode && registeredModifiers_ == modifiers) {
        handler_ = std::move(handler);
        return {};
    }

    auto& grabber = HotkeyGrabber::instance();
    // A failed installation leaves the reference at 0, so the next registration tries again.
    if (hotKeyHandlerRef == 0) {
        quint64 ref = 0;
        const int status = grabber.installEventHandler(
            [](HotkeyGrabber::HotKeyId id) {
                dispatchHotKey(id.id);
                return HotkeyGrabber::noErr;
            },
            &ref);
        if (status != HotkeyGrabber::noErr) {
            log().error(QStringLiteral("InstallEventHandler failed status=%1").arg(status));
            return std::unexpected(HotkeyError::handlerInstallFailed(status));
        }
        hotKeyHandlerRef = ref;
    }

    // A fresh id lets the old and the new registration exist side by side during a rebind. An id
    // spent on a refused combination is not used again.
    const quint32 id = nextHotKeyID++;
    HotkeyGrabber::HotKeyRef ref = 0;
    const int status = grabber.registerHotKey(keyCode, modifiers, {hotKeySignature(), id}, &ref);
    if (status != HotkeyGrabber::noErr || ref == 0) {
        log().error(QStringLiteral("RegisterEventHotKey failed status=%1").arg(status));
        return std::unexpected(HotkeyError::registrationFailed(status));
    }

    // Nothing of the service has changed up to here, which is what keeps the old combination
    // intact on the error returns above. Rebinding from id 1 to id 2 adds entry 2 first, then
    // releases the old grab and erases entry 1.
    const quint64 oldRef = hotkeyRef_;
    const quint32 oldID = assignedID_;
    hotkeyRef_ = ref;
    assignedID_ = id;
    registeredKeyCode_ = keyCode;
    registeredModifiers_ = modifiers;
    handler_ = std::move(handler);
    hotKeyRegistry()[id] = this;
    if (oldRef != 0) {
        const int unregisterStatus = grabber.unregisterHotKey(oldRef);
        if (unregisterStatus != HotkeyGrabber::noErr)
            log().error(QStringLiteral("UnregisterEventHotKey during rebind failed status=%1").arg(unregisterStatus));
    }
    // Erased even if the release failed: a press that still arrives under the old id then finds no
    // service.
    if (oldID != 0) hotKeyRegistry().erase(oldID);
    return {};
}

// A repeated call has nothing left to release, since the first one leaves both numbers at 0; the
// destructor relies on that after an explicit unregister().
void HotkeyService::unregister() {
    if (hotkeyRef_ != 0) {
        HotkeyGrabber::instance().unregisterHotKey(hotkeyRef_);
        hotkeyRef_ = 0;
    }
    if (assignedID_ != 0) {
        hotKeyRegistry().erase(assignedID_);
        assignedID_ = 0;
    }
    registeredKeyCode_.reset();
    registeredModifiers_.reset();
    handler_ = nullptr;
}

void HotkeyService::dispatchHotKey(quint32 id) {
    auto it = hotKeyRegistry().find(id);
    if (it == hotKeyRegistry().end() || !it->second->handler_) return;
    // A copy: the handler may re-register or unregister its own service.
    Handler handler = it->second->handler_;
    handler();
}

}  // namespace corvane
