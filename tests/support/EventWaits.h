#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <algorithm>

#include "QtTestSupport.h"

namespace corvane::test {

// Runs everything already queued on this thread's event loop: a call queued
// now runs after it. For checks that nothing followed what a call queued.
inline bool roundTrip() {
    bool reached = false;
    QMetaObject::invokeMethod(qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    return waitUntil([&] { return reached; });
}

// Whether every animation among `root`'s widgets has run to its end (those
// that loop for ever, such as spinners, aside): a screen shown with a fade or
// a slide is seen as it stays only then.
inline bool animationsSettled(const QObject* root) {
    const auto animations = root->findChildren<QAbstractAnimation*>();
    return std::none_of(animations.begin(), animations.end(), [](const QAbstractAnimation* a) {
        return a->state() == QAbstractAnimation::Running && a->loopCount() != -1;
    });
}

}  // namespace corvane::test
