#pragma once

#include <QByteArray>
#include <QObject>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

// Small preferences store over QSettings (INI file, mode 0600). Keys are used
// verbatim ("Corvane.modelTier"). Reads are strict: a value of the wrong kind
// reads as missing and the caller's default applies.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The process-wide store in the user's config folder.
    static UserDefaults& standard();
    static QString standardPath();

    explicit UserDefaults(const QString& filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    bool contains(const QString& key) const;
    void remove(const QString& key);

    bool boolValue(const QString& key, bool fallback) const;
    std::optional<bool> optionalBool(const QString& key) const;
    void setBool(const QString& key, bool value);

    std::optional<qint64> integer(const QString& key) const;
    qint64 integer(const QString& key, qint64 fallback) const;
    void setInteger(const QString& key, qint64 value);

    std::optional<double> number(const QString& key) const;
    void setNumber(const QString& key, double value);

    std::optional<QString> string(const QString& key) const;
    QString string(const QString& key, const QString& fallback) const;
    void setString(const QString& key, const QString& value);

    // Opaque bytes (JSON records).
    std::optional<QByteArray> data(const QString& key) const;
    void setData(const QString& key, const QByteArray& value);

    QString filePath() const;
    void sync();

    // False once a change could not be written (the folder is read-only or
    // the disk is full): values keep working from memory for this run.
    bool canSave() const { return canSave_; }

Q_SIGNALS:
    void valueChanged(const QString& key);
    // Once, the first time a change could not be written.
    void saveFailed();

private:
    void write(const QString& key, const QVariant& value);
    std::optional<QString> rawText(const QString& key) const;
    void secureFile();

    std::unique_ptr<QSettings> settings_;
    bool canSave_ = true;
};

}  // namespace corvane
