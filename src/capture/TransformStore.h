#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <vector>

#include "capture/Transform.h"

namespace corvane {

// The list of transforms, kept as JSON in the user defaults. At every start
// the list is reduced to the built-in transforms. GUI thread only.
class TransformStore : public QObject {
    Q_OBJECT
public:
    static TransformStore& shared();

    explicit TransformStore(QString storeKey, QObject* parent = nullptr);

    const std::vector<Transform>& transforms() const { return transforms_; }
    void setTransforms(std::vector<Transform> transforms);
    QString storeKey() const { return storeKey_; }

    // The stored list; the three built-ins when nothing usable is stored.
    static std::vector<Transform> load(const QString& key);
    static std::vector<Transform> builtIns();
    static const QSet<QString>& excludedBuiltinIds();

    void save();
    void dropCustomTransforms();
    // The transforms that get a hotkey of their own.
    std::vector<Transform> shortcutTransforms() const;

Q_SIGNALS:
    void transformsChanged();

private:
    std::vector<Transform> transforms_;
    QString storeKey_;
};

}  // namespace corvane
