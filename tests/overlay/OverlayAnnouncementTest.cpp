// The loading title's phrases reach a screen reader: each fully typed phrase
// is sent as an AT-SPI announcement on the accessibility bus, as the slab
// shows it; so do the changes under "What changed?" when it opens.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTest>

#include "AccessibleTreeReader.h"
#include "AnnouncementProbe.h"
#include "OverlayTestSupport.h"
#include "QtTestSupport.h"
#include "overlay/PromptEditor.h"

using namespace corvane;
using namespace corvane::test;
using Stage = OverlayViewModel::ImproveStage;
using Kind = OverlayViewModel::LoadingKind;

namespace {

// Qt publishes its widgets on the accessibility bus only while something asks for them.
const bool bridgeOn = qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

class AnnouncementListener : public QObject {
    Q_OBJECT
public:
    QStringList texts;
    QList<int> politeness;
public Q_SLOTS:
    void onAnnouncement(const QDBusMessage& message) {
        const QVariantList args = message.arguments();
        politeness.append(args.value(1).toInt());
        texts.append(args.value(3).value<QDBusVariant>().variant().toString());
    }
};

class OverlayAnnouncement : public OverlayFixture {
protected:
    // Listens for announcements on a connection of its own to the accessibility bus.
    ::testing::AssertionResult listen() {
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
            QStringLiteral("GetAddress")));
        if (!address.isValid()) return ::testing::AssertionFailure() << "no accessibility bus";
        QDBusConnection bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("announcement-listener"));
        if (!bus.isConnected()) return ::testing::AssertionFailure() << "the accessibility bus did not answer";
        if (!bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("Announcement"),
                         &listener, SLOT(onAnnouncement(QDBusMessage))))
            return ::testing::AssertionFailure() << "no announcements to listen to";
        if (!announcementsReachListener(bus, [&](const QString& text) { return listener.texts.contains(text); }))
            return ::testing::AssertionFailure() << "the listener hears no announcement";
        listener.texts.clear();
        listener.politeness.clear();
        // The app's bridge is on the bus, to announce on, once something has
        // asked for its tree.
        readAccessibleTree(50);
        return ::testing::AssertionSuccess();
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("announcement-listener"));
        OverlayFixture::TearDown();
    }
    AnnouncementListener listener;
};

}  // namespace

TEST_F(OverlayAnnouncement, EachTypedPhraseIsAnnouncedPolitely) {
    ASSERT_TRUE(bridgeOn);
    ASSERT_TRUE(listen());
    OverlayViewModel* model = show();
    model->setImproveStage(Stage::loading(Kind::improving));
    QApplication::processEvents();
    // "Reading selection\u2026" types in full in under a second of the driven clock.
    clock.scheduler.advance(0.042 * 18 + 0.01);
    ASSERT_TRUE(waitUntil([&] { return !listener.texts.isEmpty(); }, 10000));
    EXPECT_EQ(listener.texts.constFirst(), QStringLiteral("Reading selection\u2026"));
    EXPECT_EQ(listener.politeness.constFirst(), 1);
}

// "What changed?" opened with Alt+W from the result, which keeps the focus:
// the changes that came up are read out, each summary with its why.
TEST_F(OverlayAnnouncement, WhatChangedOpenedFromTheResultReadsTheChanges) {
    ASSERT_TRUE(bridgeOn);
    ASSERT_TRUE(listen());
    OverlayViewModel* model = show();
    const Explanation explanation{{ExplanationChange{QStringLiteral("Named the audience"), QStringLiteral("Sets the voice.")},
                                   ExplanationChange{QStringLiteral("Asked for a date"), QStringLiteral("Gets an answer.")}}};
    model->setImproveStage(Stage::ready(sampleResult(QStringLiteral("Email the landlord."), explanation), false));
    settle();
    ASSERT_NE(view()->promptEditor(), nullptr);
    QTest::keyClick(view()->promptEditor(), Qt::Key_W, Qt::AltModifier);
    const QString changes = QStringLiteral("Named the audience: Sets the voice.\nAsked for a date: Gets an answer.");
    EXPECT_TRUE(waitUntil([&] { return listener.texts.contains(changes); }, 10000))
        << listener.texts.join(QStringLiteral(" | ")).toStdString();
}

#include "OverlayAnnouncementTest.moc"
