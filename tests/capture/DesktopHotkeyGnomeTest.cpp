// The GNOME road of the desktop's shortcut against GSettings' real keyfile
// backend in a private configuration folder, with GNOME's own schemas.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gio/gio.h>

#include "QtTestSupport.h"
#include "capture/DesktopHotkey.h"
#include "platform/GnomeKeybinding.h"

using namespace corvane;
namespace gnome = corvane::platform::gnome_keybinding;

namespace {

// The storage is chosen once for the suite and its contents are reset before each test. Tests can
// therefore write real GSettings values without seeing what an earlier one left in the reset
// schemas.
class DesktopHotkeyGnomeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Read by GLib once, at the first use of GSettings in this process.
        static QTemporaryDir config;
        // Both variables must be set before the first settings object is made. The keyfile backend
        // keeps its file under this folder, so the user's own shortcuts are neither read nor
        // changed. The folder is static, so it lasts until the process ends.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qputenv("GSETTINGS_BACKEND", "keyfile");
    }
    // The check has to come first, because g_settings_new aborts the whole process when a schema
    // is not installed.
    void SetUp() override {
        if (!gnome::available()) GTEST_SKIP() << "GNOME's keybinding schemas are not installed";
        // Each test starts from GNOME's defaults.
        for (const char* schema : {"org.gnome.settings-daemon.plugins.media-keys", "org.gnome.desktop.wm.keybindings"}) {
            GSettings* settings = g_settings_new(schema);
            GSettingsSchema* s = nullptr;
            // Reading the property hands over a reference of its own, which is released below
            // along with the key list.
            g_object_get(settings, "settings-schema", &s, nullptr);
            gchar** keys = g_settings_schema_list_keys(s);
            // A reset removes the stored value, so the schema's default shows again. For the list
            // of custom keybindings this also drops every path that an earlier test had added.
            for (gchar** k = keys; *k; ++k) g_settings_reset(settings, *k);
            g_strfreev(keys);
            g_settings_schema_unref(s);
            g_object_unref(settings);
        }
        g_settings_sync();
    }

    // Writes a custom shortcut as another program would, in two steps: the entry under its own
    // path, then the list that names the path, without which GNOME ignores the entry. The list is
    // replaced, not extended, so afterwards this is the only custom shortcut.
    static void addCustom(const char* path, const char* name, const char* binding) {
        GSettings* entry =
            g_settings_new_with_path("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding", path);
        g_settings_set_string(entry, "name", name);
        g_settings_set_string(entry, "command", "other-program");
        g_settings_set_string(entry, "binding", binding);
        g_object_unref(entry);
        GSettings* list = g_settings_new("org.gnome.settings-daemon.plugins.media-keys");
        const gchar* paths[] = {path, nullptr};
        g_settings_set_strv(list, "custom-keybindings", paths);
        g_object_unref(list);
        g_settings_sync();
    }

    // The space and the apostrophe in the path are deliberate: the command written to GNOME has to
    // be quoted correctly to remain one word.
    DesktopHotkey hotkey{platform::WaylandDesktop::gnome, QStringLiteral("/opt/Quillory Apps/it's/quillory-capture")};
    const HotkeyBinding ctrlAltSpace = HotkeyBinding::defaultBinding();
};

TEST_F(DesktopHotkeyGnomeTest, SettingTheShortcutWritesACustomKeybindingThatLaunchFindsAgain) {
    // Nothing is written at launch: the shortcut is not active until the user sets it.
    EXPECT_TRUE(hotkey.adopt(ctrlAltSpace).has_value());
    ASSERT_TRUE(hotkey.note().has_value());
    EXPECT_TRUE(hotkey.note()->contains(QStringLiteral("not in GNOME's keyboard shortcuts")));
    // Adopting a shortcut at launch only looks for it and leaves a note; the settings are still
    // untouched.
    EXPECT_FALSE(gnome::read().has_value());

    EXPECT_EQ(hotkey.set(ctrlAltSpace), std::nullopt);
    ASSERT_TRUE(hotkey.note().has_value());
    EXPECT_EQ(*hotkey.note(),
              QStringLiteral("Added to GNOME's keyboard shortcuts as “Quillory” (Settings › Keyboard › Custom Shortcuts)."));
    const auto entry = gnome::read();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->name, QStringLiteral("Quillory"));
    EXPECT_EQ(entry->binding, QStringLiteral("<Control><Alt>space"));
    // GNOME splits the command as a shell would: the path stays one word.
    gchar** argv = nullptr;
    // Parses the command by shell rules into a list that ends in null. A null at index 1 therefore
    // proves that the path with its space came out as a single argument.
    ASSERT_TRUE(g_shell_parse_argv(entry->command.toUtf8().constData(), nullptr, &argv, nullptr));
    EXPECT_STREQ(argv[0], "/opt/Quillory Apps/it's/quillory-capture");
    EXPECT_EQ(argv[1], nullptr);
    g_strfreev(argv);

    // The next launch finds it; a changed binding replaces it in place.
    DesktopHotkey relaunched(platform::WaylandDesktop::gnome, QStringLiteral("/opt/Quillory Apps/it's/quillory-capture"));
    // A new object shares nothing with the first one, so it can know of the entry only from the
    // stored settings. An empty result means the shortcut was found.
    EXPECT_EQ(relaunched.adopt(ctrlAltSpace), std::nullopt);
    const HotkeyBinding superK{40, HotkeyBinding::command};
    EXPECT_EQ(relaunched.set(superK), std::nullopt);
    EXPECT_EQ(gnome::read()->binding, QStringLiteral("<Super>k"));
    EXPECT_TRUE(relaunched.adopt(ctrlAltSpace).has_value()) << "the saved binding is no longer GNOME's";
    // Moved elsewhere, the app no longer counts an entry that runs the old forwarder.
    DesktopHotkey moved(platform::WaylandDesktop::gnome, QStringLiteral("/usr/bin/quillory-capture"));
    EXPECT_TRUE(moved.adopt(superK).has_value());
}

// The other program's shortcut is spelled "<Primary><Alt>Space", ours "<Control><Alt>space". They
// are the same keys, so the check for a conflict can't simply compare strings.
TEST_F(DesktopHotkeyGnomeTest, KeysGnomeAlreadyUsesAreRefusedInGnomesWords) {
    addCustom("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/", "Screenshot tool",
              "<Primary><Alt>Space");
    const auto taken = hotkey.set(ctrlAltSpace);
    ASSERT_TRUE(taken.has_value());
    EXPECT_TRUE(taken->startsWith(QStringLiteral("GNOME already uses that shortcut for “Screenshot tool”"))) << taken->toStdString();
    // The conflict must be found before anything is stored, so that a refusal leaves no half-made
    // entry behind.
    EXPECT_FALSE(gnome::read().has_value()) << "nothing written";

    GSettings* wm = g_settings_new("org.gnome.desktop.wm.keybindings");
    const gchar* keys[] = {"<Super>k", nullptr};
    g_settings_set_strv(wm, "switch-to-workspace-1", keys);
    g_object_unref(wm);
    g_settings_sync();
    // Built-in shortcuts count as taken as well. The message names the action by its readable
    // title, not by the settings key "switch-to-workspace-1".
    const auto builtIn = hotkey.set({40, HotkeyBinding::command});
    ASSERT_TRUE(builtIn.has_value());
    EXPECT_TRUE(builtIn->contains(QStringLiteral("“Switch to workspace 1”"))) << builtIn->toStdString();

    // Our own entry and the other custom one live side by side.
    EXPECT_EQ(hotkey.set({40, HotkeyBinding::control | HotkeyBinding::option}), std::nullopt);
    GSettings* list = g_settings_new("org.gnome.settings-daemon.plugins.media-keys");
    gchar** paths = g_settings_get_strv(list, "custom-keybindings");
    // One path is the other program's and one is ours, so setting a shortcut has to extend the
    // list and not overwrite it.
    EXPECT_EQ(g_strv_length(paths), 2u);
    g_strfreev(paths);
    g_object_unref(list);
}

// On these desktops setting or adopting succeeds without a message, and the note carries the line
// or command the user has to add by hand. The test doesn't use the fixture, so it also runs where
// GNOME's schemas are missing.
TEST(DesktopHotkeyManualTest, SwayAndOtherDesktopsAreToldWhatToAdd) {
    DesktopHotkey sway(platform::WaylandDesktop::sway, QStringLiteral("/usr/local/bin/quillory-capture"));
    EXPECT_EQ(sway.set({40, HotkeyBinding::command}), std::nullopt);
    EXPECT_EQ(sway.note(), QStringLiteral("Add this line to your sway configuration, then reload sway:\n"
                                          "bindsym --no-repeat Mod4+k exec '/usr/local/bin/quillory-capture'"));
    DesktopHotkey other(platform::WaylandDesktop::other, QStringLiteral("/usr/local/bin/quillory-capture"));
    EXPECT_EQ(other.adopt(HotkeyBinding::defaultBinding()), std::nullopt);
    EXPECT_EQ(other.note(), QStringLiteral("Add a shortcut for Ctrl+Alt+Space in your desktop's keyboard settings "
                                           "that runs:\n'/usr/local/bin/quillory-capture'"));
}

}  // namespace
