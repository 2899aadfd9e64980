// A person at a Wayland session, for the tests: a keyboard of its own (the
// compositor's virtual keyboard, or KWin's fake input) that presses and holds
// keys, and another client's view of the clipboard and PRIMARY through the
// data control protocol. One JSON command per line on stdin, one JSON answer
// per line on stdout:
//   {"cmd":"press","keys":["Control_L","Alt_L","space"],"hold":0.15}
//        the keys go down in order, stay held, come up in reverse order
//   {"cmd":"dump","primary":false}   -> {"types":[[mime,"<base64>"],...]}
//   {"cmd":"own","primary":false,"types":[[mime,"<base64>"],...]}
//        this process offers those types as the selection
// The first line it writes says what the compositor offers:
//   {"ready":true,"keyboard":bool,"dataControl":bool}
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoroTask>

#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <unistd.h>

#include "CommandLines.h"
#include "core/Scheduler.h"
#include "platform/wayland/DataControlSelection.h"
#include "platform/wayland/VirtualKeyboard.h"

using namespace corvane;
using namespace corvane::platform::wayland;

namespace {

void reply(const QJsonObject& answer) {
    std::fputs(QJsonDocument(answer).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

DataControlSelection* selectionOf(const QJsonObject& cmd) {
    return cmd.value(QStringLiteral("primary")).toBool() ? DataControlSelection::primary() : DataControlSelection::clipboard();
}

QCoro::Task<> handle(QJsonObject cmd) {
    const QString name = cmd.value(QStringLiteral("cmd")).toString();
    if (name == QLatin1String("press")) {
        std::vector<quint32> keysyms;
        for (const QJsonValue& key : cmd.value(QStringLiteral("keys")).toArray())
            keysyms.push_back(xkb_keysym_from_name(key.toString().toUtf8().constData(), XKB_KEYSYM_NO_FLAGS));
        bool ok = WaylandKeys::isAvailable();
        for (quint32 keysym : keysyms) ok = ok && WaylandKeys::keycode(keysym) != 0;
        if (ok) {
            for (quint32 keysym : keysyms) WaylandKeys::press(keysym);
            co_await Scheduler::current().sleep(cmd.value(QStringLiteral("hold")).toDouble(0.15));
            for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) WaylandKeys::release(*it);
        }
        reply({{QStringLiteral("ok"), ok}});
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
    // The keyboard exists from the start: a seat without one gives no window
    // the focus.
    const bool keyboard = WaylandKeys::isAvailable() && WaylandKeys::press(XKB_KEY_Shift_L) &&
                          WaylandKeys::release(XKB_KEY_Shift_L);
    reply({{QStringLiteral("ready"), true},
           {QStringLiteral("keyboard"), keyboard},
           {QStringLiteral("dataControl"), DataControlSelection::clipboard() != nullptr}});
    return app.exec();
}
