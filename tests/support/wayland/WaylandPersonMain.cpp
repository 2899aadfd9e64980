// A person at a Wayland session, for the tests: a keyboard of its own (the
// compositor's virtual keyboard, KWin's fake input, or a remote desktop
// session of GNOME's Mutter) that presses and holds keys, and another
// client's view of the clipboard and PRIMARY through the data control
// protocol; where there is none (GNOME), of the clipboard as an X client on
// the session's XWayland. One JSON command per line on stdin, one JSON answer
// per line on stdout:
//   {"cmd":"press","keys":["Control_L","Alt_L","space"],"hold":0.15,"stagger":0.05}
//        the keys go down in order, stay held, come up in reverse order
//   {"cmd":"dump","primary":false}   -> {"types":[[mime,"<base64>"],...]}
//   {"cmd":"own","primary":false,"types":[[mime,"<base64>"],...]}
//        this process offers those types as the selection
// The first line it writes says what the compositor offers:
//   {"ready":true,"keyboard":bool,"dataControl":bool,"clipboard":"data-control"|"x11"|""}
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoroTask>

#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <unistd.h>

#include "CommandLines.h"
#include "MutterRemoteKeys.h"
#include "XwaylandClipboard.h"
#include "core/Scheduler.h"
#include "platform/wayland/DataControlSelection.h"
#include "platform/wayland/VirtualKeyboard.h"

using namespace corvane;
using namespace corvane::platform::wayland;

namespace {

corvane::test::MutterRemoteKeys mutterKeys;
corvane::test::XwaylandClipboard* xClipboard = nullptr;

bool keyboardOffered() { return WaylandKeys::isAvailable() || mutterKeys.isStarted(); }

quint32 keyOf(const QString& name) {
    const quint32 keysym = xkb_keysym_from_name(name.toUtf8().constData(), XKB_KEYSYM_NO_FLAGS);
    if (mutterKeys.isStarted()) return keysym;
    return WaylandKeys::keycode(keysym) != 0 ? keysym : 0;
}

bool sendKey(quint32 keysym, bool down) {
    if (mutterKeys.isStarted()) return mutterKeys.key(keysym, down);
    return down ? WaylandKeys::press(keysym) : WaylandKeys::release(keysym);
}

void reply(const QJsonObject& answer) {
    std::fputs(QJsonDocument(answer).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

DataControlSelection* selectionOf(const QJsonObject& cmd) {
    return cmd.value(QStringLiteral("primary")).toBool() ? DataControlSelection::primary() : DataControlSelection::clipboard();
}

// The clipboard's commands answered as an X client.
void handleX11(const QString& name, const QJsonObject& cmd) {
    if (name == QLatin1String("dump")) {
        const auto read = xClipboard->read();
        QJsonArray types;
        for (const auto& [type, bytes] : read.value_or(corvane::test::XwaylandClipboard::Types{}))
            types.append(QJsonArray{QString::fromStdString(type), QString::fromLatin1(QByteArray::fromStdString(bytes).toBase64())});
        reply({{QStringLiteral("types"), types}, {QStringLiteral("complete"), read.has_value()}});
    } else if (name == QLatin1String("own")) {
        corvane::test::XwaylandClipboard::Types types;
        for (const QJsonValue& entry : cmd.value(QStringLiteral("types")).toArray())
            types.emplace_back(entry.toArray().at(0).toString().toStdString(),
                               QByteArray::fromBase64(entry.toArray().at(1).toString().toLatin1()).toStdString());
        reply({{QStringLiteral("ok"), xClipboard->own(types)}});
    } else {
        reply({{QStringLiteral("error"), QStringLiteral("unknown command")}});
    }
}

QCoro::Task<> handle(QJsonObject cmd) {
    const QString name = cmd.value(QStringLiteral("cmd")).toString();
    if (name == QLatin1String("press")) {
        std::vector<quint32> keysyms;
        for (const QJsonValue& key : cmd.value(QStringLiteral("keys")).toArray()) keysyms.push_back(keyOf(key.toString()));
        bool ok = keyboardOffered();
        for (quint32 keysym : keysyms) ok = ok && keysym != 0;
        if (ok) {
            for (quint32 keysym : keysyms) ok = sendKey(keysym, true) && ok;
            co_await Scheduler::current().sleep(cmd.value(QStringLiteral("hold")).toDouble(0.15));
            // A person lets go of the last key first, the others a moment
            // apart ("stagger" seconds).
            const double stagger = cmd.value(QStringLiteral("stagger")).toDouble(0);
            for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) {
                if (stagger > 0 && it != keysyms.rbegin()) co_await Scheduler::current().sleep(stagger);
                ok = sendKey(*it, false) && ok;
            }
        }
        reply({{QStringLiteral("ok"), ok}});
        co_return;
    }
    if (xClipboard && !cmd.value(QStringLiteral("primary")).toBool()) {
        handleX11(name, cmd);
        co_return;
    }
    auto* selection = selectionOf(cmd);
    if (!selection) {
        reply({{QStringLiteral("error"), QStringLiteral("no data control")}});
        co_return;
    }
    if (name == QLatin1String("dump")) {
        const platform::SelectionRead read = co_await selection->read();
        QJsonArray types;
        for (const platform::SelectionTarget& target : read.contents)
            types.append(QJsonArray{QString::fromUtf8(target.target), QString::fromLatin1(target.bytes.toBase64())});
        reply({{QStringLiteral("types"), types}, {QStringLiteral("complete"), read.complete}});
    } else if (name == QLatin1String("own")) {
        platform::SelectionContents contents;
        for (const QJsonValue& entry : cmd.value(QStringLiteral("types")).toArray()) {
            const QJsonArray pair = entry.toArray();
            const QByteArray type = pair.at(0).toString().toUtf8();
            contents.push_back({type, type, 8, QByteArray::fromBase64(pair.at(1).toString().toLatin1())});
        }
        reply({{QStringLiteral("ok"), selection->own(std::move(contents))}});
    } else {
        reply({{QStringLiteral("error"), QStringLiteral("unknown command")}});
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    corvane::test::readCommandLines([](const QJsonObject& cmd) { handle(cmd); });
    if (!WaylandKeys::isAvailable()) mutterKeys.start();
    // The keyboard exists from the start: a seat without one gives no window
    // the focus.
    const bool keyboard = keyboardOffered() && sendKey(XKB_KEY_Shift_L, true) && sendKey(XKB_KEY_Shift_L, false);
    const bool dataControl = DataControlSelection::clipboard() != nullptr;
    if (!dataControl) {
        xClipboard = new corvane::test::XwaylandClipboard;
        if (!xClipboard->connect()) {
            delete xClipboard;
            xClipboard = nullptr;
        }
    }
    reply({{QStringLiteral("ready"), true},
           {QStringLiteral("keyboard"), keyboard},
           {QStringLiteral("dataControl"), dataControl},
           {QStringLiteral("clipboard"), dataControl ? QStringLiteral("data-control")
                                         : xClipboard ? QStringLiteral("x11")
                                                      : QString()}});
    return app.exec();
}
