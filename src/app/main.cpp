#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <optional>

#include "app/AppDelegate.h"
#include "app/CorvaneApp.h"
#include "app/SingleInstance.h"
#include "core/BuildConfig.h"

namespace {

void describe(QCoreApplication& app) {
    QCoreApplication::setApplicationName(QStringLiteral("quillory"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationVersion(corvane::BuildConfig::version());
    Q_UNUSED(app);
}

}  // namespace

int main(int argc, char** argv) {
    using corvane::SingleInstance;
    std::optional<SingleInstance::Message> message;
    {
        // Options are read without a display, so --help and --version work anywhere,
        // and a later launch hands its argument over without opening one.
        QCoreApplication pre(argc, argv);
        describe(pre);
        QCommandLineParser parser;
        parser.setApplicationDescription(
            QStringLiteral("Quillory: select text anywhere, press the hotkey, get a better prompt."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addPositionalArgument(QStringLiteral("link"), QStringLiteral("A sign-in link to open."),
                                     QStringLiteral("[link]"));
        parser.process(pre);
        SingleInstance::Message m;
        if (!parser.positionalArguments().isEmpty()) {
            m.kind = SingleInstance::Message::Kind::link;
            m.link = parser.positionalArguments().constFirst();
        }
        message = m;
        if (SingleInstance::forward(m)) return 0;
    }

    QApplication app(argc, argv);
    describe(app);
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.listen()) {
        // Another instance started at the same moment: hand over to it.
        if (SingleInstance::forward(*message)) return 0;
        std::fprintf(stderr, "quillory: cannot set up the single-instance socket\n");
    }
    corvane::CorvaneApp quillory;
    quillory.attach(instance);
    quillory.start();
    if (message->kind == SingleInstance::Message::Kind::link) quillory.delegate().handleGetURLEvent(message->link);
    return app.exec();
}
