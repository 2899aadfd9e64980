#pragma once

#include <QObject>

namespace corvane {

// In-process notifications that cross subsystems.
class AppBus : public QObject {
    Q_OBJECT
public:
    static AppBus& instance();

    // "Corvane.openSettingsPopup" and "Corvane.rewriteCompleted".
    static constexpr const char* openSettingsPopupName = "Corvane.openSettingsPopup";
    static constexpr const char* rewriteCompletedName = "Corvane.rewriteCompleted";

    void postOpenSettingsPopup() { Q_EMIT openSettingsPopup(); }
    void postRewriteCompleted() { Q_EMIT rewriteCompleted(); }

Q_SIGNALS:
    void openSettingsPopup();
    void rewriteCompleted();

private:
    AppBus() = default;
};

}  // namespace corvane
