#pragma once

// What every gallery program does before it draws: Qt's offscreen platform
// unless another one was chosen, a settings home of its own, the app's faces,
// no animations, and its output folder (the first argument that is not an
// option, else `defaultFolder`), created.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "design/BrandFont.h"
#include "design/Theme.h"

namespace corvane::test {

class GalleryApp {
public:
    GalleryApp(int& argc, char** argv, const QString& defaultFolder) : app_(argc, argv) {
        const QStringList args = app_.arguments();
        folder_ = defaultFolder;
        bool folderGiven = false;
        for (int i = 1; i < args.size(); ++i) {
            if (args[i].startsWith(QLatin1String("--"))) {
                if (i + 1 < args.size()) {
                    options_.insert(args[i], args[i + 1]);
                    ++i;
                }
            } else if (!folderGiven) {
                folder_ = args[i];
                folderGiven = true;
            }
        }
        QDir().mkpath(folder_);
        registerAppFonts();
        theme::setAnimationsEnabled(false);
    }

    QString folder() const { return folder_; }
    // The settings home the program runs with, empty for the whole run.
    QString home() const { return environment_.home.path(); }
    // The value given after `--name`, else `fallback`.
    QString option(const QString& name, const QString& fallback = {}) const { return options_.value(name, fallback); }

private:
    // Set before the application exists, which reads it when it starts.
    struct Environment {
        Environment() {
            if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        }
        QTemporaryDir home;
    } environment_;
    QApplication app_;
    QString folder_;
    QHash<QString, QString> options_;
};

}  // namespace corvane::test
