#pragma once

#include <QObject>

#include <optional>

#include <QDBusVariant>

namespace corvane {

// Whether the desktop asks for reduced motion, kept current while the app
// runs: read once from the settings portal ("enable-animations" of
// org.gnome.desktop.interface), then taken from the portal's change signal,
// so a switch in the desktop's settings reaches the next animation without a
// restart and without a blocking call per read.
class DesktopMotionSetting : public QObject {
    Q_OBJECT
public:
    static DesktopMotionSetting& instance();

    bool reduceMotion();

Q_SIGNALS:
    void reduceMotionChanged(bool reduceMotion);

private Q_SLOTS:
    void onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    DesktopMotionSetting() = default;
    void follow();

    std::optional<bool> value_;
    bool following_ = false;
};

}  // namespace corvane
