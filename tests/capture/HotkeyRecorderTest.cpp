/*
 * Sends key clicks to the recorder widget and checks which ones reach its callback as a key code
 * and modifier mask, and which raise the rejected signal instead. A press counts when Ctrl, Alt or
 * Super is held; a modifier key by itself causes neither outcome. A second test measures the drawn
 * prompt in a grabbed image.
 */
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "capture/HotkeyRecorder.h"

using namespace corvane;

namespace {

struct Captured {
    int count = 0;
    // Starts at a value no test expects, because 0 is the code of the A key and would look like a
    // capture.
    quint16 keyCode = 0xffff;
    quint32 modifiers = 0;
};

TEST(HotkeyRecorderTest, CapturesOnlyWithControlAltOrSuper) {
    Captured got;
    HotkeyRecorder recorder([&](quint16 code, quint32 mods) {
        ++got.count;
        got.keyCode = code;
        got.modifiers = mods;
    });
    QSignalSpy rejected(&recorder, &HotkeyRecorder::rejected);
    recorder.resize(recorder.sizeHint());
    recorder.show();
    // Nothing here sets the focus, so the widget has to take it itself; it comes with later window
    // events, hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return recorder.hasFocus(); })) << "takes the focus when shown";

    QTest::keyClick(&recorder, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(got.count, 0);
    EXPECT_EQ(rejected.count(), 1) << "Shift+A beeps";

    QTest::keyClick(&recorder, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(rejected.count(), 1) << "a modifier alone is not a key press";

    QTest::keyClick(&recorder, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(got.count, 1);
    EXPECT_EQ(got.keyCode, 0);
    EXPECT_EQ(got.modifiers, 0x1000u);

    // Meta is the Super bit: 0x100 with Shift's 0x200 gives 0x300.
    QTest::keyClick(&recorder, Qt::Key_Return, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(got.count, 2);
    EXPECT_EQ(got.keyCode, 36);
    EXPECT_EQ(got.modifiers, 0x300u);

    QTest::keyClick(&recorder, Qt::Key_F1, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(got.keyCode, 122) << "keys without a name of their own are accepted";
    EXPECT_EQ(got.modifiers, 0x1800u);

    // A bare key is refused like Shift+A; the three captures so far are A, Return and F1.
    QTest::keyClick(&recorder, Qt::Key_Space);
    EXPECT_EQ(rejected.count(), 2);
    EXPECT_EQ(got.count, 3);
}

TEST(HotkeyRecorderTest, DrawsThePromptCentred) {
    HotkeyRecorder recorder;
    recorder.resize(200, 30);
    const QImage image = recorder.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The prompt's ink (what differs from the plain fill inside the border)
    // has as much room on the left as on the right, above as below.
    const QRgb fill = image.pixel(3, 15);
    // Grows to the smallest rectangle around the differing pixels; the loops leave out two pixels
    // at each edge to skip the border.
    QRect ink;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (image.pixel(x, y) != fill) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty()) << "the prompt is drawn";
    EXPECT_GT(ink.width(), 40);
    // QRect's right edge is its last pixel, hence the -1: in 200 pixels, ink from 50 to 149 leaves
    // 50 on each side.
    EXPECT_NEAR(ink.left(), image.width() - 1 - ink.right(), 2) << "centred across";
    EXPECT_NEAR(ink.top(), image.height() - 1 - ink.bottom(), 3) << "centred down";
    if (qEnvironmentVariableIsSet("QUILLORY_SAVE_RENDERS")) image.save(qEnvironmentVariable("QUILLORY_SAVE_RENDERS") + "/recorder.png");
}

}  // namespace
