/*
 * Reads and writes one custom shortcut in GNOME's GSettings store and looks for other shortcuts on
 * the same keys. A custom shortcut lives in two places: its values sit under a path of its own,
 * and that path must also appear in the list kept by the media-keys schema. Reading, writing and
 * searching all check available() first, because GLib aborts the process when a settings object is
 * created for a schema that is not installed. Accelerators are compared through parse(), which
 * reduces different spellings to one form.
 */
#include "platform/GnomeKeybinding.h"

#include <QStringList>

#include <gio/gio.h>

#include <memory>
#include <vector>

namespace corvane::platform::gnome_keybinding {
namespace {

constexpr const char* listSchema = "org.gnome.settings-daemon.plugins.media-keys";
// This schema has no fixed path, so it can only be opened together with the path of one entry.
constexpr const char* entrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* listKey = "custom-keybindings";

// The keybinding schemas of GNOME's window manager, shell and settings daemon.
constexpr const char* builtInSchemas[] = {
    "org.gnome.desktop.wm.keybindings", "org.gnome.shell.keybindings", "org.gnome.mutter.keybindings",
    "org.gnome.mutter.wayland.keybindings", "org.gnome.settings-daemon.plugins.media-keys",
};

struct Unref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
using Settings = std::unique_ptr<GSettings, Unref>;

// A schema that is found comes back with a reference the caller must release. TRUE extends the
// search to the parent sources, such as the system-wide directories behind a user's own.
GSettingsSchema* lookup(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    return source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
}

bool installed(const char* id) {
    GSettingsSchema* schema = lookup(id);
    if (!schema) return false;
    g_settings_schema_unref(schema);
    return true;
}

Settings entrySettings(const char* path) { return Settings(g_settings_new_with_path(entrySchema, path)); }

QString stringOf(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

QStringList customPaths(GSettings* list) {
    QStringList paths;
    gchar** values = g_settings_get_strv(list, listKey);
    for (gchar** v = values; v && *v; ++v) paths << QString::fromUtf8(*v);
    g_strfreev(values);
    return paths;
}

// Modifier names GTK accepts, each to the one bit it sets.
struct Parsed {
    QStringList modifiers;
    QString key;
};

// Lower-cases everything, merges modifier aliases, drops repeats and sorts, so
// "<Primary><Alt>Space" and "<Alt><Control>space" both give the modifiers alt, control and the key
// "space". An unclosed "<" ends the loop and stays in the key.
Parsed parse(const QString& accelerator) {
    Parsed parsed;
    QString rest = accelerator.trimmed();
    while (rest.startsWith(QLatin1Char('<'))) {
        const qsizetype end = rest.indexOf(QLatin1Char('>'));
        if (end < 0) break;
        QString modifier = rest.mid(1, end - 1).toLower();
        if (modifier == QLatin1String("primary") || modifier == QLatin1String("ctrl") ||
            modifier == QLatin1String("ctl"))
            modifier = QStringLiteral("control");
        if (modifier == QLatin1String("mod1")) modifier = QStringLiteral("alt");
        if (modifier == QLatin1String("mod4")) modifier = QStringLiteral("super");
        if (!parsed.modifiers.contains(modifier)) parsed.modifiers << modifier;
        rest = rest.mid(end + 1);
    }
    parsed.modifiers.sort();
    parsed.key = rest.toLower();
    return parsed;
}

}  // namespace

bool sameKeys(const QString& a, const QString& b) {
    const Parsed x = parse(a), y = parse(b);
    // An empty key matches nothing, so two disabled shortcuts, or two made of modifiers alone, do
    // not count as the same.
    return !x.key.isEmpty() && x.key == y.key && x.modifiers == y.modifiers;
}

bool available() { return installed(listSchema) && installed(entrySchema); }

std::optional<Entry> read() {
    if (!available()) return std::nullopt;
    Settings list(g_settings_new(listSchema));
    // Values may be stored under the path without being listed; that counts as having no entry.
    if (!customPaths(list.get()).contains(QLatin1String(entryPath))) return std::nullopt;
    Settings entry = entrySettings(entryPath);
    return Entry{stringOf(entry.get(), "name"), stringOf(entry.get(), "command"), stringOf(entry.get(), "binding")};
}

std::optional<QString> holderOf(const QString& accelerator) {
    if (!available()) return std::nullopt;
    Settings list(g_settings_new(listSchema));
    for (const QString& path : customPaths(list.get())) {
        // Our own entry is no conflict with itself.
        if (path == QLatin1String(entryPath)) continue;
        Settings entry = entrySettings(path.toUtf8().constData());
        if (sameKeys(stringOf(entry.get(), "binding"), accelerator)) return stringOf(entry.get(), "name");
    }
    for (const char* id : builtInSchemas) {
        GSettingsSchema* schema = lookup(id);
        if (!schema) continue;
        Settings settings(g_settings_new(id));
        gchar** keys = g_settings_schema_list_keys(schema);
        std::optional<QString> holder;
        // Stops at the first match but leaves by the loop condition, so the key list and the
        // schema are still released below.
        for (gchar** k = keys; k && *k && !holder; ++k) {
            GVariant* value = g_settings_get_value(settings.get(), *k);
            QStringList bindings;
            if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
                bindings << QString::fromUtf8(g_variant_get_string(value, nullptr));
            } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
                const gchar** strings = g_variant_get_strv(value, nullptr);
                for (const gchar** s = strings; s && *s; ++s) bindings << QString::fromUtf8(*s);
                // Only the array is ours to free; the strings belong to `value`, so they are
                // copied before it is released.
                g_free(strings);
            }
            g_variant_unref(value);
            for (const QString& binding : bindings) {
                // Keys of every kind pass through here; the leading "<" leaves out ordinary string
                // settings, and also bindings without a modifier.
                if (!binding.startsWith(QLatin1Char('<')) || !sameKeys(binding, accelerator)) continue;
                GSettingsSchemaKey* key = g_settings_schema_get_key(schema, *k);
                const char* summary = g_settings_schema_key_get_summary(key);
                holder = summary ? QString::fromUtf8(summary) : QString::fromUtf8(*k);
                g_settings_schema_key_unref(key);
                break;
            }
        }
        g_strfreev(keys);
        g_settings_schema_unref(schema);
        if (holder) return holder;
    }
    return std::nullopt;
}

bool write(const Entry& entry) {
    if (!available()) return false;
    Settings settings = entrySettings(entryPath);
    // The values go in before the path is listed, and the first refusal stops the rest, so a
    // failed write never adds the path.
    bool ok = g_settings_set_string(settings.get(), "name", entry.name.toUtf8().constData()) &&
              g_settings_set_string(settings.get(), "command", entry.command.toUtf8().constData()) &&
              g_settings_set_string(settings.get(), "binding", entry.binding.toUtf8().constData());
    Settings list(g_settings_new(listSchema));
    QStringList paths = customPaths(list.get());
    if (ok && !paths.contains(QLatin1String(entryPath))) {
        paths << QString::fromLatin1(entryPath);
        std::vector<QByteArray> bytes;
        for (const QString& p : paths) bytes.push_back(p.toUtf8());
        // These pointers refer into `bytes`, which must stay unchanged until the list is set; GLib
        // finds the end by the final null.
        std::vector<const gchar*> values;
        for (const QByteArray& b : bytes) values.push_back(b.constData());
        values.push_back(nullptr);
        ok = g_settings_set_strv(list.get(), listKey, values.data());
    }
    // GSettings writes asynchronously; this waits until they are handed over, so they are not lost
    // if the process exits soon after.
    g_settings_sync();
    return ok;
}

}  // namespace corvane::platform::gnome_keybinding
