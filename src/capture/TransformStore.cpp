/*
 * Holds the transforms in memory and moves them to and from a JSON array in the user defaults.
 * shared() loads the stored list, removes what is not built in, and writes the list back if that
 * removed anything. Later changes go through setTransforms(), which announces them but does not
 * store them; save() has to be called for that.
 */
#include "capture/TransformStore.h"

#include "core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace corvane {
namespace {
const QString promptEngineerId = QStringLiteral("builtin.prompt-engineer");
}

TransformStore& TransformStore::shared() {
    // Built on first use and never deleted. The drop runs inside the initialiser, so no caller
    // gets the store before it is done, and nobody can be connected yet to hear its signal.
    static auto* store = [] {
        auto* s = new TransformStore(QStringLiteral("Corvane.transforms.v1"));
        s->dropCustomTransforms();
        return s;
    }();
    return *store;
}

// Members are initialised in the order the class declares them, so load() reads the key before it
// is moved from. Declaring storeKey_ first would break this.
TransformStore::TransformStore(QString storeKey, QObject* parent)
    : QObject(parent), transforms_(load(storeKey)), storeKey_(std::move(storeKey)) {}

void TransformStore::setTransforms(std::vector<Transform> transforms) {
    // An equal list ends here without a signal. Otherwise the new list is in place before the
    // signal, so slots can read it from transforms().
    if (transforms == transforms_) return;
    transforms_ = std::move(transforms);
    Q_EMIT transformsChanged();
}

const QSet<QString>& TransformStore::excludedBuiltinIds() {
    static const QSet<QString> ids{QStringLiteral("builtin.polish"), QStringLiteral("builtin.sound-like-me")};
    return ids;
}

// Two of these carry a shortcut, but excludedBuiltinIds() names both and the prompt engineer has
// none, so shortcutTransforms() gives an empty list for them.
std::vector<Transform> TransformStore::builtIns() {
    return {
        Transform{promptEngineerId, QStringLiteral("Prompt Engineer"),
                  QStringLiteral("Turn rough text into a clean, optimized AI prompt"), QString(), std::nullopt, true,
                  true, 0},
        Transform{QStringLiteral("builtin.polish"), QStringLiteral("Polish"),
                  QStringLiteral("Improve clarity and conciseness"),
                  QStringLiteral("Rewrite the text to improve clarity and conciseness. Preserve the original "
                                 "meaning, intent, and the author's voice. Fix grammar and awkward phrasing and "
                                 "tighten wordy passages. Do not add new information or change the substance."),
                  HotkeyBinding{18, 0x1800}, true, false, 1},
        Transform{QStringLiteral("builtin.sound-like-me"), QStringLiteral("Sound more like me"),
                  QStringLiteral("Smooth it out, keep your voice"),
                  QStringLiteral("Rewrite the text so it reads smoothly and naturally while keeping the author's "
                                 "own voice, tone, and word choices. Make only light edits for clarity and flow "
                                 "\u2014 do not formalize it, inflate the vocabulary, or change its personality."),
                  HotkeyBinding{19, 0x1800}, true, false, 2},
    };
}

std::vector<Transform> TransformStore::load(const QString& key) {
    const auto data = UserDefaults::standard().data(key);
    if (!data) return builtIns();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().isEmpty()) return builtIns();
    std::vector<Transform> result;
    for (const QJsonValue& value : doc.array()) {
        auto transform = Transform::fromJson(value);
        // One unreadable entry discards the whole stored list, including the entries already read:
        // five entries with a bad third give the three built-ins.
        if (!transform) return builtIns();
        result.push_back(std::move(*transform));
    }
    return result;
}

void TransformStore::save() {
    QJsonArray array;
    for (const auto& t : transforms_) array.append(t.toJson());
    UserDefaults::standard().setData(storeKey_, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void TransformStore::dropCustomTransforms() {
    // The filter can only remove, so comparing counts is enough: five transforms with two custom
    // ones leave three, which is saved; an unchanged count writes nothing.
    const std::size_t before = transforms_.size();
    std::vector<Transform> kept;
    std::copy_if(transforms_.begin(), transforms_.end(), std::back_inserter(kept),
                 [](const Transform& t) { return t.isBuiltIn; });
    setTransforms(std::move(kept));
    if (transforms_.size() != before) save();
}

std::vector<Transform> TransformStore::shortcutTransforms() const {
    std::vector<Transform> result;
    for (const auto& t : transforms_)
        if (t.id != promptEngineerId && t.shortcut && !excludedBuiltinIds().contains(t.id)) result.push_back(t);
    return result;
}

}  // namespace corvane
