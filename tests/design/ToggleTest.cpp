/*
 * Tests where the toggle reacts to clicks and where it draws its knob. Both tests take their
 * geometry from the static functions of CVToggle, so the points they click or sample follow the
 * capsule's real place.
 */
#include <QSignalSpy>
#include <QTest>

#include "DesignTestSupport.h"
#include "design/CVToggle.h"

using namespace corvane;
using namespace corvane::test;

TEST(Toggle, ClickAnywhereOnTheCapsuleFlipsIt) {
    theme::setAnimationsEnabled(false);
    CVToggle toggle;
    toggle.resize(60, 40);  // larger than the capsule: the margin is not the switch
    const QRectF capsule = CVToggle::capsuleRect(toggle.size());
    QSignalSpy toggled(&toggle, &CVToggle::toggled);
    // The centre, a point near each end, and one close to the top edge.
    const QPoint inside[] = {capsule.center().toPoint(), (capsule.topLeft() + QPointF(8, 11)).toPoint(),
                             (capsule.topRight() + QPointF(-8, 11)).toPoint(),
                             (capsule.topLeft() + QPointF(19, 2)).toPoint()};
    // Four hits flip it four times, so it is off again before the misses are tried.
    bool expected = false;
    for (const QPoint& p : inside) {
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, p);
        expected = !expected;
        EXPECT_EQ(toggle.isOn(), expected) << p.x() << "," << p.y();
    }
    EXPECT_EQ(toggled.count(), 4);
    // The last point is inside the capsule's bounding box but outside its rounded corner, so a
    // plain rectangle test would fail here.
    for (const QPoint& p : {QPoint(2, 2), QPoint(58, 20), (capsule.topLeft() + QPointF(0.5, 0.5)).toPoint()}) {
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, p);
        EXPECT_EQ(toggle.isOn(), expected) << p.x() << "," << p.y();
    }
    theme::setAnimationsEnabled(true);
}

TEST(Toggle, KnobSitsAtTheTrailingEndWhenOn) {
    for (auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SCOPED_TRACE(name(scheme));
        SchemeScope scope(scheme);
        CVToggle toggle;
        toggle.resize(CVToggle::capsuleSize());
        // The last argument runs from 0 for off to 1 for on. The on knob covers 16.5 to 36.5, so
        // its centre at 26.5 shows bare track while the toggle is off.
        const QRectF offKnob = CVToggle::knobRect(toggle.size(), 0);
        const QRectF onKnob = CVToggle::knobRect(toggle.size(), 1);
        EXPECT_DOUBLE_EQ(onKnob.width(), 20.0);
        EXPECT_DOUBLE_EQ(offKnob.left(), 1.5);
        EXPECT_DOUBLE_EQ(onKnob.right(), 38 - 1.5);

        QImage off = renderOver(&toggle);
        EXPECT_TRUE(near(off.pixelColor(offKnob.center().toPoint()), Qt::white));
        EXPECT_TRUE(near(off.pixelColor(onKnob.center().toPoint()),
                         over(theme::withOpacity(theme::secondary(scheme), 0.36))));

        toggle.setOn(true);
        QImage on = renderOver(&toggle);
        EXPECT_TRUE(near(on.pixelColor(onKnob.center().toPoint()), Qt::white));
        EXPECT_TRUE(near(on.pixelColor(offKnob.center().toPoint()), theme::accent(scheme)));
    }
}
