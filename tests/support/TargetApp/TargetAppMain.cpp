// A small application the tests drive from outside: one single-line field and
// one multi-line field. It reads one JSON command per line on stdin and
// answers with one JSON line on stdout:
//   {"cmd":"state"}                          -> fields, selection, focus, keys seen
//   {"cmd":"set","field":"single","text":".."}
//   {"cmd":"select","field":"single","start":0,"length":5}
//   {"cmd":"focus","field":"multi"}
//   {"cmd":"activate"}
//   {"cmd":"clipboard-set","formats":{"mime":"<base64>",...}}   (order kept)
//   {"cmd":"clipboard-image"}                 -> a PNG and nothing else
//   {"cmd":"clipboard-dump"}                  -> {"formats":{...}} as read over X
//   {"cmd":"clear-keys"}
//   {"cmd":"read-only","field":"single"}      the field stops taking edits
// Started with --app-id <class> it uses that WM_CLASS class; as a terminal
// (--terminal) it copies and pastes on Ctrl+Shift+C/V instead of Ctrl+C/V.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#include <unistd.h>
#include <iostream>
#include <string>

#include "CommandLines.h"

namespace {

QStringList keysSeen;

class KeyRecorder : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Every key press reaches the focus widget first as a ShortcutOverride,
        // also the ones a shortcut then takes.
        if (event->type() == QEvent::ShortcutOverride && watched == QApplication::focusWidget()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Control && key->key() != Qt::Key_Shift && key->key() != Qt::Key_Alt &&
                key->key() != Qt::Key_Meta)
                keysSeen << QKeySequence(key->keyCombination()).toString(QKeySequence::PortableText);
        }
        return false;
    }
};

// Notes the PropertyNotify of our time-stamp property.
class StampWatcher : public QAbstractNativeEventFilter {
public:
    xcb_atom_t atom = XCB_ATOM_NONE;
    bool seen = false;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == atom)
            seen = true;
        return false;
    }
};

void reply(const QJsonObject& obj) {
    std::cout << QJsonDocument(obj).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    QString appId = QStringLiteral("QuilloryTarget");
    bool terminal = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--app-id" && i + 1 < argc) appId = QString::fromLocal8Bit(argv[++i]);
        if (std::string(argv[i]) == "--terminal") terminal = true;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(appId);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillory Target"));
    auto* layout = new QVBoxLayout(&window);
    auto* single = new QLineEdit;
    single->setObjectName(QStringLiteral("single"));
    auto* multi = new QPlainTextEdit;
    multi->setObjectName(QStringLiteral("multi"));
    layout->addWidget(single);
    layout->addWidget(multi);
    window.resize(420, 240);

    KeyRecorder recorder;
    app.installEventFilter(&recorder);

    if (terminal) {
        // Terminals leave Ctrl+C to the program they run, copy and paste on
        // Ctrl+Shift+C/V, and the shell's Ctrl+E / Ctrl+U move to the end and
        // kill the line (a line edit's own Ctrl+U would copy it to the
        // clipboard, which no shell does).
        class SwallowClipboardKeys : public QObject {
        public:
            explicit SwallowClipboardKeys(QWidget* field) : QObject(field), field_(field) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() != QEvent::KeyPress) return false;
                auto* key = static_cast<QKeyEvent*>(event);
                auto* line = qobject_cast<QLineEdit*>(field_);
                if (line && key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_E) {
                    line->end(false);
                    return true;
                }
                if (line && key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_U) {
                    line->setText(line->text().mid(line->cursorPosition()));
                    line->home(false);
                    return true;
                }
                const bool clipboardKey = key->key() == Qt::Key_C || key->key() == Qt::Key_V;
                if (!clipboardKey) return false;
                if (key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
                    auto* text = qobject_cast<QPlainTextEdit*>(field_);
                    if (key->key() == Qt::Key_C) {
                        if (line) line->copy();
                        if (text) text->copy();
                    } else {
                        if (line) line->paste();
                        if (text) text->paste();
                    }
                    return true;
                }
                return key->modifiers() == Qt::ControlModifier;
            }

        private:
            QWidget* field_;
        };
        single->installEventFilter(new SwallowClipboardKeys(single));
        multi->installEventFilter(new SwallowClipboardKeys(multi));
    }

    // A copy normally follows a key press, whose time becomes the selection's
    // time. Commands come on stdin instead, so touch a property of our window:
    // its PropertyNotify gives Qt a current server time to take the clipboard with.
    StampWatcher stamps;
    app.installNativeEventFilter(&stamps);
    // Qt's own X connection, with `name`'s atom; null without X.
    struct Display {
        xcb_connection_t* c = nullptr;
        xcb_atom_t atom = XCB_ATOM_NONE;
    };
    auto display = [&](const char* name) -> Display {
        auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
        if (!x11) return {};
        xcb_connection_t* c = x11->connection();
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        if (!reply) return {};
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return {c, atom};
    };
    // Qt answers from its own copy while it believes it owns the clipboard.
    // After another client took the clipboard over, the news may still be on
    // its way to Qt: wait for it, so a dump is what X holds.
    auto settleClipboardOwnership = [&] {
        const auto [c, clipboard] = display("CLIPBOARD");
        if (!c) return;
        const xcb_setup_t* setup = xcb_get_setup(c);
        QElapsedTimer waited;
        waited.start();
        while (QApplication::clipboard()->ownsClipboard() && waited.elapsed() < 2000) {
            auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
            const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
            std::free(reply);
            // Windows of this client carry its connection's id base.
            if (owner != XCB_WINDOW_NONE && (owner & ~setup->resource_id_mask) == setup->resource_id_base) return;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    };
    auto freshTimestamp = [&] {
        const auto [c, atom] = display("_QUILLORY_TARGET_STAMP");
        if (!c) return;
        stamps.atom = atom;
        stamps.seen = false;
        xcb_change_property(c, XCB_PROP_MODE_APPEND, xcb_window_t(window.winId()), stamps.atom, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        xcb_flush(c);
        QElapsedTimer waited;
        waited.start();
        while (!stamps.seen && waited.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();  // Qt has taken the event's time by now
    };

    auto fieldNamed = [&](const QString& name) -> QWidget* { return name == QLatin1String("multi") ? static_cast<QWidget*>(multi) : single; };

    auto state = [&] {
        QJsonObject s;
        s.insert(QStringLiteral("text"), single->text());
        s.insert(QStringLiteral("selStart"), single->hasSelectedText() ? single->selectionStart() : single->cursorPosition());
        s.insert(QStringLiteral("selLength"), single->selectedText().size());
        QJsonObject m;
        const QTextCursor cursor = multi->textCursor();
        m.insert(QStringLiteral("text"), multi->toPlainText());
        m.insert(QStringLiteral("selStart"), cursor.selectionStart());
        m.insert(QStringLiteral("selLength"), cursor.selectionEnd() - cursor.selectionStart());
        QString focus = QStringLiteral("none");
        if (single->hasFocus()) focus = QStringLiteral("single");
        if (multi->hasFocus()) focus = QStringLiteral("multi");
        return QJsonObject{{QStringLiteral("single"), s},
                           {QStringLiteral("multi"), m},
                           {QStringLiteral("focus"), focus},
                           {QStringLiteral("active"), window.isActiveWindow()},
                           {QStringLiteral("keys"), QJsonArray::fromStringList(keysSeen)}};
    };

    auto handle = [&](const QJsonObject& cmd) {
        const QString name = cmd.value(QStringLiteral("cmd")).toString();
        if (name == QLatin1String("state")) return reply(state());
        if (name == QLatin1String("set")) {
            const QString text = cmd.value(QStringLiteral("text")).toString();
            if (cmd.value(QStringLiteral("field")).toString() == QLatin1String("multi"))
                multi->setPlainText(text);
            else
                single->setText(text);
            return reply(state());
        }
        if (name == QLatin1String("select")) {
            const int start = cmd.value(QStringLiteral("start")).toInt();
            const int length = cmd.value(QStringLiteral("length")).toInt();
            if (cmd.value(QStringLiteral("field")).toString() == QLatin1String("multi")) {
                QTextCursor cursor = multi->textCursor();
                cursor.setPosition(start);
                cursor.setPosition(start + length, QTextCursor::KeepAnchor);
                multi->setTextCursor(cursor);
            } else {
                single->setSelection(start, length);
            }
            return reply(state());
        }
        if (name == QLatin1String("focus")) {
            fieldNamed(cmd.value(QStringLiteral("field")).toString())->setFocus(Qt::OtherFocusReason);
            return reply(state());
        }
        if (name == QLatin1String("activate")) {
            window.raise();
            window.activateWindow();
            return reply(state());
        }
        if (name == QLatin1String("read-only")) {
            if (cmd.value(QStringLiteral("field")).toString() == QLatin1String("multi"))
                multi->setReadOnly(true);
            else
                single->setReadOnly(true);
            return reply(state());
        }
        if (name == QLatin1String("clear-keys")) {
            keysSeen.clear();
            return reply(state());
        }
        if (name == QLatin1String("clipboard-set")) {
            freshTimestamp();
            auto* data = new QMimeData;
            const QJsonArray formats = cmd.value(QStringLiteral("formats")).toArray();
            for (const QJsonValue& entry : formats) {
                const QJsonArray pair = entry.toArray();
                data->setData(pair.at(0).toString(), QByteArray::fromBase64(pair.at(1).toString().toLatin1()));
            }
            QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
            return reply({{QStringLiteral("ok"), true}});
        }
        if (name == QLatin1String("clipboard-image")) {
            freshTimestamp();
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            auto* data = new QMimeData;
            data->setData(QStringLiteral("image/png"), png);
            QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
            return reply({{QStringLiteral("ok"), true}});
        }
        if (name == QLatin1String("clipboard-dump")) {
            settleClipboardOwnership();
            QJsonObject formats;
            if (const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Clipboard))
                for (const QString& format : data->formats())
                    formats.insert(format, QString::fromLatin1(data->data(format).toBase64()));
            return reply({{QStringLiteral("formats"), formats}});
        }
        reply({{QStringLiteral("error"), QStringLiteral("unknown command")}});
    };

    corvane::test::readCommandLines(handle);

    window.show();
    single->setFocus();
    reply({{QStringLiteral("ready"), true},
           {QStringLiteral("window"), QString::number(window.winId())},
           {QStringLiteral("pid"), QApplication::applicationPid()}});
    return app.exec();
}
