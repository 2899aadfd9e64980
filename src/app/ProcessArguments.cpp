#include "app/ProcessArguments.h"

#include <QByteArrayList>

#include <cstring>

namespace corvane::ProcessArguments {

bool erase(int& argc, char** argv, int index) {
    if (index <= 0 || index >= argc || !argv[index]) return false;
    // The kernel reports the bytes of the original argument area, so the
    // text itself is wiped, not only the pointer to it.
    std::memset(argv[index], 0, std::strlen(argv[index]));
    for (int i = index; i < argc - 1; ++i) argv[i] = argv[i + 1];
    --argc;
    argv[argc] = nullptr;
    return true;
}

QStringList take(int& argc, char** argv) {
    // Plain bytes first: decoding them may load the locale, which can be slow.
    QByteArrayList bytes;
    for (int i = 0; i < argc; ++i) bytes.append(QByteArray(argv[i]));
    bool optionsEnded = false;
    for (int i = 1; i < argc;) {
        const bool option = !optionsEnded && argv[i][0] == '-';
        if (option && std::strcmp(argv[i], "--") == 0) optionsEnded = true;
        if (option || !erase(argc, argv, i)) ++i;
    }
    QStringList arguments;
    for (const QByteArray& argument : bytes) arguments.append(QString::fromLocal8Bit(argument));
    return arguments;
}

}  // namespace corvane::ProcessArguments
