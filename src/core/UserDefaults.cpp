#include "core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cmath>
#include <vector>

#include "core/Log.h"
#include "core/PrivateFolder.h"

namespace corvane {

UserDefaults& UserDefaults::standard() {
    static UserDefaults* instance = new UserDefaults(standardPath());
    return *instance;
}

QString UserDefaults::standardPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/corvane/quillory.ini");
}

UserDefaults::UserDefaults(const QString& filePath, QObject* parent) : QObject(parent) {
    const QFileInfo info(filePath);
    makePrivateFolder(info.absolutePath());
    if (!info.exists()) {
        // Create the file with owner-only permissions before anything is written;
        // QSettings' atomic writes keep the permissions of the file they replace.
        QFile file(filePath);
        if (file.open(QIODevice::WriteOnly)) file.close();
    }
    QFile::setPermissions(filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    settings_ = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

namespace {

// How long a change waits for another process's write to finish.
constexpr int lockWaitMs = 250;

// QSettings waits without end for the lock file beside its file. A lock it
// could not take (held by a stuck process, or stale in a folder where it
// cannot be removed) would hang the app: we try it first, for a bounded time.
bool lockCanBeTaken(const QString& fileName, int waitMs) {
    QLockFile lock(fileName + QStringLiteral(".lock"));
    if (!lock.tryLock(waitMs)) return false;
    lock.unlock();
    return true;
}

}  // namespace

UserDefaults::~UserDefaults() {
    if (lockCanBeTaken(settings_->fileName(), 0)) {
        settings_->sync();
        return;
    }
    // Its unsaved changes would make its own destructor wait for the lock:
    // it is kept, unsaved and never destroyed, for the rest of the run.
    static auto* unsaved = new std::vector<std::unique_ptr<QSettings>>;
    unsaved->push_back(std::move(settings_));
}

QString UserDefaults::filePath() const { return settings_->fileName(); }

void UserDefaults::sync() {
    const bool locked = lockCanBeTaken(settings_->fileName(), canSave_ ? lockWaitMs : 0);
    if (locked) settings_->sync();
    if ((!locked || settings_->status() != QSettings::NoError) && canSave_) {
        canSave_ = false;
        Log("defaults").error(QStringLiteral("Settings cannot be saved to %1").arg(settings_->fileName()));
        Q_EMIT saveFailed();
    }
    secureFile();
}

void UserDefaults::secureFile() {
    QFile::setPermissions(settings_->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool UserDefaults::contains(const QString& key) const { return settings_->contains(key); }

void UserDefaults::remove(const QString& key) {
    if (!settings_->contains(key)) return;
    settings_->remove(key);
    sync();
    Q_EMIT valueChanged(key);
}

void UserDefaults::write(const QString& key, const QVariant& value) {
    if (settings_->contains(key) && settings_->value(key) == value) return;
    settings_->setValue(key, value);
    sync();
    Q_EMIT valueChanged(key);
}

std::optional<QString> UserDefaults::rawText(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<bool> UserDefaults::optionalBool(const QString& key) const {
    const auto text = rawText(key);
    if (!text) return std::nullopt;
    if (*text == QLatin1String("true")) return true;
    if (*text == QLatin1String("false")) return false;
    return std::nullopt;
}

bool UserDefaults::boolValue(const QString& key, bool fallback) const { return optionalBool(key).value_or(fallback); }

void UserDefaults::setBool(const QString& key, bool value) {
    write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<qint64> UserDefaults::integer(const QString& key) const {
    const auto text = rawText(key);
    if (!text) return std::nullopt;
    bool ok = false;
    const qint64 v = text->toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

qint64 UserDefaults::integer(const QString& key, qint64 fallback) const { return integer(key).value_or(fallback); }

void UserDefaults::setInteger(const QString& key, qint64 value) { write(key, QString::number(value)); }

std::optional<double> UserDefaults::number(const QString& key) const {
    const auto text = rawText(key);
    if (!text) return std::nullopt;
    bool ok = false;
    const double v = text->toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

void UserDefaults::setNumber(const QString& key, double value) { write(key, QString::number(value, 'g', 17)); }

std::optional<QString> UserDefaults::string(const QString& key) const { return rawText(key); }

QString UserDefaults::string(const QString& key, const QString& fallback) const {
    return rawText(key).value_or(fallback);
}

void UserDefaults::setString(const QString& key, const QString& value) { write(key, value); }

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}

void UserDefaults::setData(const QString& key, const QByteArray& value) { write(key, value); }

}  // namespace corvane
