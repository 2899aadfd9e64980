#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "core/BuildConfig.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillory"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationVersion(corvane::BuildConfig::version());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quillory: select text anywhere, press the hotkey, get a better prompt."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("link"), QStringLiteral("A sign-in link to open."), QStringLiteral("[link]"));
    parser.process(app);
    return 0;
}
