#pragma once

#include <QWidget>

namespace corvane {

// The settings page: only a header that points to the settings popup and to
// the prompt page.
class CVSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit CVSettingsView(QWidget* parent = nullptr);

    static QString subtitleText();
};

}  // namespace corvane
