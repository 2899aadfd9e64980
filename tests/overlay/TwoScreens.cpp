// The overlay's unit tests run on Qt's offscreen platform with two screens
// side by side: a 1600 x 1000 primary and a 1280 x 800 one to its right.
#include <QByteArray>

namespace {
struct TwoScreens {
    TwoScreens() {
        qputenv("QUILLORY_TEST_PLATFORM", "1");
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + OVERLAY_SCREENS_FILE);
    }
} twoScreens;
}  // namespace
