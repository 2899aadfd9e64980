/*
 * Gives one interface to the clipboard and the primary selection, whichever system holds them.
 * Reads, writes and ownership questions go to the Wayland data-control selection if there is one,
 * otherwise to the X SelectionOwner; reads fall back to Qt's clipboard when there is no owner
 * object or Qt itself holds the selection. Changes by others arrive through onOwnerChanged(), our
 * own through noteOwnWrite(), and both raise the same change count. A serial per own write lets
 * ownDataFetched be emitted once for each write, however often its data is fetched.
 */
#include "platform/Clipboard.h"

#include "core/Log.h"
#include "platform/SelectionOwner.h"
#include "platform/X11Connection.h"
#include "platform/wayland/DataControlSelection.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

namespace corvane::platform {
namespace {

const Log& log() {
    static const Log l("capture");
    return l;
}

QClipboard::Mode qtMode(SelectionKind kind) {
    return kind == SelectionKind::primary ? QClipboard::Selection : QClipboard::Clipboard;
}

// True when Qt's own clipboard in this process owns the selection: reading it
// over the X server would wait for ourselves.
bool qtOwns(SelectionKind kind) {
    auto* clipboard = QGuiApplication::clipboard();
    return clipboard && (kind == SelectionKind::primary ? clipboard->ownsSelection() : clipboard->ownsClipboard());
}

SelectionTarget target(const char* name, const char* type, const QByteArray& bytes) {
    return SelectionTarget{QByteArray(name), QByteArray(type), 8, bytes};
}

// What Qt's clipboard holds, as the X targets it offers for its formats.
SelectionContents fromQt(SelectionKind kind) {
    SelectionContents contents;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(qtMode(kind));
    if (!data) return contents;
    for (const QString& format : data->formats()) {
        const QByteArray bytes = data->data(format);
        // Qt knows plain text by its MIME type, while X clients commonly ask for UTF8_STRING, so
        // the same bytes are listed under both X names. Other formats keep their own name as
        // target and type.
        if (format == QLatin1String("text/plain")) {
            contents.push_back(target("UTF8_STRING", "UTF8_STRING", bytes));
            contents.push_back(target("text/plain;charset=utf-8", "text/plain;charset=utf-8", bytes));
        } else {
            contents.push_back(SelectionTarget{format.toUtf8(), format.toUtf8(), 8, bytes});
        }
    }
    return contents;
}

// On a Wayland session whose compositor offers data control (sway, KWin), the
// selections are the compositor's: XWayland's X selections only follow them
// while an X window has the focus. Elsewhere (X11, GNOME) they are X's.
wayland::DataControlSelection* dataControl(SelectionKind kind) {
    // Null when the session has no data control; callers take that as the sign to use the X path.
    return kind == SelectionKind::primary ? wayland::DataControlSelection::primary()
                                          : wayland::DataControlSelection::clipboard();
}

}  // namespace

Clipboard& Clipboard::instance(SelectionKind kind) {
    // Both live as long as the application.
    static auto* clipboard = new Clipboard(SelectionKind::clipboard);
    // Both objects are created on the first call, whichever kind was asked for, so both start
    // watching for changes at the same time.
    static auto* primary = new Clipboard(SelectionKind::primary);
    return kind == SelectionKind::primary ? *primary : *clipboard;
}

Clipboard::Clipboard(SelectionKind kind) : kind_(kind) {
    if (auto* selection = dataControl(kind)) {
        connect(selection, &wayland::DataControlSelection::changed, this, [this](bool ours) {
            // Our own writes are skipped because noteOwnWrite() has already counted them. The name
            // is passed so that the filter in onOwnerChanged() accepts the call.
            if (!ours) onOwnerChanged(name(), false);
        });
        connect(selection, &wayland::DataControlSelection::dataFetched, this, [this] {
            // Equal serials mean this write's data was already reported as fetched. If write 3 is
            // fetched twice, the first fetch stores 3 and emits, the second stops here; write 4
            // makes the serials differ again.
            if (fetchedWriteSerial_ == ownWriteSerial_) return;
            fetchedWriteSerial_ = ownWriteSerial_;
            Q_EMIT ownDataFetched();
        });
        if (QCoreApplication::instance())
            connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Clipboard::quitting);
        // Leaves the X owner unconnected: XWayland's selections follow the compositor's, so
        // listening to both could count one change twice.
        return;
    }
    auto* owner = SelectionOwner::instance();
    // With neither source there are no change signals, although read() can still use Qt's
    // clipboard.
    if (!owner) return;
    connect(owner, &SelectionOwner::ownerChanged, this, &Clipboard::onOwnerChanged);
    connect(owner, &SelectionOwner::dataFetched, this, [this](const QByteArray& selection) {
        // The owner object serves both selections, so each Clipboard must ignore signals that
        // carry the other one's name.
        if (selection != name() || fetchedWriteSerial_ == ownWriteSerial_) return;
        fetchedWriteSerial_ = ownWriteSerial_;
        Q_EMIT ownDataFetched();
    });
    if (kind == SelectionKind::clipboard && QCoreApplication::instance()) {
        // What we own would vanish with us: a clipboard manager keeps it.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this, owner] {
            Q_EMIT quitting();  // restores still pending are written now
            // Checked after quitting() because a restore written by its handlers may have changed
            // who owns the clipboard and what is handed over.
            if (!owner->owns("CLIPBOARD")) return;
            if (owner->handOffToClipboardManager())
                log().debug(QStringLiteral("Clipboard handed to the clipboard manager"));
            else
                log().debug(QStringLiteral("No clipboard manager took the clipboard"));
        });
    }
}

QByteArray Clipboard::name() const {
    return kind_ == SelectionKind::primary ? QByteArray("PRIMARY") : QByteArray("CLIPBOARD");
}

void Clipboard::onOwnerChanged(const QByteArray& selection, bool ours) {
    if (selection != name() || ours) return;  // our own writes count themselves
    ++changeCount_;
    // Raised for changes by others alone, while changeCount_ also includes our own. After one
    // foreign copy and two own writes the counts have grown by 1 and 3.
    ++foreignChangeCount_;
    lastChangeOwn_ = false;
    Q_EMIT changed();
}

void Clipboard::noteOwnWrite() {
    ++changeCount_;
    // The new serial no longer equals fetchedWriteSerial_, which lets the next fetch emit
    // ownDataFetched again.
    ++ownWriteSerial_;
    lastChangeOwn_ = true;
    Q_EMIT changed();
}

QCoro::Task<SelectionRead> Clipboard::read() const {
    if (auto* selection = dataControl(kind_)) co_return co_await selection->read();
    auto* owner = SelectionOwner::instance();
    // Asking the X server for a selection that Qt owns in this process would wait for an answer
    // that this same thread has to give.
    if (!owner || qtOwns(kind_)) {
        SelectionRead fromQtClipboard{fromQt(kind_), true, {}};
        co_return fromQtClipboard;
    }
    co_return co_await owner->read(name());
}

QCoro::Task<QString> Clipboard::readText() const {
    if (auto* selection = dataControl(kind_)) {
        // Listed by preference, and the first type that yields data wins. Empty data counts as an
        // answer and ends the search with an empty string.
        for (const char* type : {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING", "TEXT"}) {
            const std::optional<QByteArray> bytes = co_await selection->readType(QByteArray(type));
            if (!bytes) continue;
            // STRING is defined as Latin-1 in X, so a byte 0xE9 is "é" there but invalid alone in
            // UTF-8. The other types are decoded as UTF-8.
            const QString text = qstrcmp(type, "STRING") == 0 ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes);
            co_return text;
        }
        co_return QString();
    }
    auto* owner = SelectionOwner::instance();
    if (!owner || qtOwns(kind_)) co_return QGuiApplication::clipboard()->text(qtMode(kind_));
    // Taken before the loop, whose variable `name` hides the member function.
    const QByteArray selection = name();
    for (const char* name : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"}) {
        const QByteArray target(name);
        const std::optional<QByteArray> bytes = co_await owner->readTarget(selection, target);
        if (!bytes) continue;
        const QString text = target == "STRING" ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes);
        co_return text;
    }
    co_return QString();
}

bool Clipboard::setContents(SelectionContents contents, std::vector<QByteArray> listed) {
    auto* owner = SelectionOwner::instance();
    auto* selection = dataControl(kind_);
    // failNextWrite_ makes a single write fail: it is reset here, and the following call goes
    // through. This exit leaves the counts and the current contents untouched.
    if (failNextWrite_ || (!owner && !selection)) {
        failNextWrite_ = false;
        return false;
    }
    if (contents.empty()) {
        // clear() counts the write itself, so this path must not reach noteOwnWrite() below, or
        // one write would count twice.
        clear();
        return true;
    }
    // `listed` is passed on the X path alone; the data-control selection takes just the contents.
    const bool owned =
        selection ? selection->own(std::move(contents)) : owner->own(name(), std::move(contents), std::move(listed));
    noteOwnWrite();
    return owned;
}

bool Clipboard::setText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    SelectionContents contents{target("UTF8_STRING", "UTF8_STRING", utf8),
                               target("text/plain;charset=utf-8", "text/plain;charset=utf-8", utf8)};
    // The Latin-1 forms only when the text has no other characters.
    const QByteArray latin1 = text.toLatin1();
    // Converting back shows whether anything was lost: "é" survives the round trip, while "€" is
    // not in Latin-1, comes back as another character and leaves both forms out.
    if (QString::fromLatin1(latin1) == text) {
        contents.push_back(target("STRING", "STRING", latin1));
        // TEXT leaves the encoding to the owner, and the type of the reply names the one chosen:
        // here STRING, the same Latin-1 bytes.
        contents.push_back(target("TEXT", "STRING", latin1));
    }
    return setContents(std::move(contents));
}

void Clipboard::clear() {
    if (auto* selection = dataControl(kind_)) selection->disown();
    else if (auto* owner = SelectionOwner::instance()) owner->disown(name());
    // Giving up the selection counts as an own write, so listeners hear of it and the fetch serial
    // moves on.
    noteOwnWrite();
}

bool Clipboard::ownedByProcessOf(quint32 window) const {
    if (auto* selection = dataControl(kind_)) {
        // Wayland names no owner. Only the client with the keyboard focus can
        // set a selection there (besides clipboard tools like us): a selection
        // someone else set is taken as the front application's.
        Q_UNUSED(window);
        return selection->hasForeignOffer();
    }
    auto* owner = SelectionOwner::instance();
    // Window 0 stands for no window, which cannot belong to the owner's process.
    if (!owner || !window) return false;
    // Processes are compared, not window ids, because applications often own selections through a
    // hidden helper window that differs from the visible one.
    return owner->sameProcess(owner->owner(name()), window);
}

}  // namespace corvane::platform
