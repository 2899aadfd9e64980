#include "platform/Clipboard.h"

#include "platform/X11Connection.h"

#include <QAbstractEventDispatcher>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdlib>

namespace corvane::platform {

Clipboard& Clipboard::instance() {
    static auto* clipboard = new Clipboard;  // lives as long as the application
    return *clipboard;
}

Clipboard::Clipboard() {
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &Clipboard::onDataChanged);
    if (X11Connection::isAvailable() && QAbstractEventDispatcher::instance())
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
}

void Clipboard::onDataChanged() {
    ++changeCount_;
    lastChangeOwn_ = writing_;
    if (!writing_) ++foreignChangeCount_;
    Q_EMIT changed();
}

const QMimeData* Clipboard::mimeData() const {
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

QString Clipboard::text() const {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void Clipboard::ownWrite(const std::function<void()>& write) {
    writing_ = true;
    const quint64 before = changeCount_;
    write();
    writing_ = false;
    if (changeCount_ == before) {  // Qt said nothing: count it ourselves
        ++changeCount_;
        Q_EMIT changed();
    }
    lastChangeOwn_ = true;
    ++ownWriteSerial_;
}

bool Clipboard::setMimeData(QMimeData* data) {
    if (failNextWrite_) {
        failNextWrite_ = false;
        delete data;
        ownWrite([] { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); });
        return false;
    }
    ownWrite([data] { QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard); });
    bool owned = QGuiApplication::clipboard()->ownsClipboard();
    if (auto* c = X11Connection::connection()) {
        auto* reply = xcb_get_selection_owner_reply(
            c, xcb_get_selection_owner(c, X11Connection::atom("CLIPBOARD")), nullptr);
        owned = owned && reply && reply->owner != XCB_WINDOW_NONE;
        std::free(reply);
    }
    return owned;
}

void Clipboard::clear() {
    ownWrite([] { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); });
}

bool Clipboard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) return false;
    auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
    if (request->selection != X11Connection::atom("CLIPBOARD")) return false;
    if (request->target == X11Connection::atom("TARGETS") || request->target == X11Connection::atom("TIMESTAMP"))
        return false;
    if (fetchedWriteSerial_ != ownWriteSerial_) {
        fetchedWriteSerial_ = ownWriteSerial_;
        Q_EMIT ownDataFetched();
    }
    return false;  // Qt answers the request
}

}  // namespace corvane::platform
