// The loading title's phrases reach a screen reader: each fully typed phrase
// is sent as an AT-SPI announcement on the accessibility bus, as the slab
// shows it.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include "OverlayTestSupport.h"
#include "QtTestSupport.h"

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

class OverlayAnnouncement : public OverlayFixture {};

}  // namespace

TEST_F(OverlayAnnouncement, EachTypedPhraseIsAnnouncedPolitely) {
    ASSERT_TRUE(bridgeOn);
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    ASSERT_TRUE(address.isValid()) << "no accessibility bus";
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("announcement-listener"));
    ASSERT_TRUE(bus.isConnected());
    AnnouncementListener listener;
    ASSERT_TRUE(bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                            QStringLiteral("Announcement"), &listener, SLOT(onAnnouncement(QDBusMessage))));

    OverlayViewModel* model = show();
    model->setImproveStage(Stage::loading(Kind::improving));
    QApplication::processEvents();
    // "Reading selection…" types in full in under a second of the driven clock.
    clock.scheduler.advance(0.042 * 18 + 0.01);
    ASSERT_TRUE(waitUntil([&] { return !listener.texts.isEmpty(); }, 10000));
    EXPECT_EQ(listener.texts.constFirst(), QStringLiteral("Reading selection\u2026"));
    EXPECT_EQ(listener.politeness.constFirst(), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("announcement-listener"));
}

#include "OverlayAnnouncementTest.moc"
