// The tray's menu as a panel that shows StatusNotifierItems reads it over
// DBusMenu: the model tiers are a radio group with only the stored tier on,
// the other items plain. Runs on a session bus of its own, where the test is
// the panel's watcher (the one that takes the icon's registration).
#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "app/MenuBarContent.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// Plays the panel's side of the registration: the tray icon calls RegisterStatusNotifierItem over
// the bus, and the test then reads the stored name to know whom to ask for the menu. QDBusContext
// gives the slot access to the call being handled, and so to its sender.
class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
public:
    // Claims a host although none draws here, because Qt looks at this property when it decides
    // whether a tray is available.
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const { return items_; }
    // The bus name of the item registered first ("" until then).
    QString itemService() const { return items_.value(0); }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service) {
        // An item may register with an object path instead of a bus name. A path cannot be used as
        // a call's destination, so the sender's own bus name is kept in its place.
        items_ << (service.startsWith(u'/') ? message().service() : service);
        Q_EMIT StatusNotifierItemRegistered(items_.constLast());
    }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);

private:
    QStringList items_;
};

// One menu entry as read back from text. A toggleState of -1 means the property was not in the
// layout, which differs from 0, off.
struct MenuItem {
    QString label;
    QString toggleType;
    int toggleState = -1;
};

// Every item of the layout gdbus prints, by its label ("_Haiku").
QList<MenuItem> itemsOf(const QString& layout) {
    // The pattern stops at the end of an item's properties, so the search goes on into its
    // children: submenu entries land in the same flat list, each after its parent. An item without
    // a label, such as a root, gets an empty one.
    QList<MenuItem> items;
    // Each item is "(id, {properties}, [children])"; no property holds a brace.
    static const QRegularExpression item(uR"(\(\d+, \{([^{}]*)\})"_s);
    static const QRegularExpression label(uR"('label': <'([^']*)'>)"_s);
    static const QRegularExpression type(uR"('toggle-type': <'([^']*)'>)"_s);
    static const QRegularExpression state(uR"('toggle-state': <(-?\d+)>)"_s);
    for (auto it = item.globalMatch(layout); it.hasNext();) {
        const QString properties = it.next().captured(1);
        MenuItem entry;
        entry.label = label.match(properties).captured(1);
        entry.toggleType = type.match(properties).captured(1);
        if (const auto m = state.match(properties); m.hasMatch()) entry.toggleState = m.captured(1).toInt();
        items << entry;
    }
    return items;
}

// Runs gdbus as the panel's side would call, while this process answers.
QString call(const QStringList& arguments) {
    QProcess gdbus;
    gdbus.start(u"gdbus"_s, QStringList{u"call"_s, u"--session"_s, u"--timeout"_s, u"20"_s} + arguments);
    // The wait has to keep this process's event loop turning, since the call gdbus makes is
    // answered here; a blocking wait would leave it unanswered. gdbus gives up after 20 seconds,
    // before the 30 allowed here.
    test::waitUntil([&] { return gdbus.state() == QProcess::NotRunning; }, 30000);
    // Error output is joined on so that a failed call shows its reason in the assertion messages.
    return QString::fromUtf8(gdbus.readAllStandardOutput() + gdbus.readAllStandardError());
}

}  // namespace

TEST(TrayMenuDBusTest, ModelTiersAreARadioGroupWithTheStoredTierOn) {
    Watcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is exported before the name is taken, and both before the icon is shown, so
    // whoever finds the name also finds an object that answers.
    ASSERT_TRUE(bus.registerObject(u"/StatusNotifierWatcher"_s, &watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                       QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(bus.registerService(u"org.kde.StatusNotifierWatcher"_s)) << "another watcher runs on this bus";

    MenuBarContent::State state;
    state.signedIn = true;
    state.modelTier = ModelTier::great;
    QMenu menu;
    // The state is captured by reference, so a later change to it is seen at the next rebuild. No
    // actions are needed, as nothing is clicked.
    MenuBarContent content(&menu, {}, [&] { return state; });
    QSystemTrayIcon tray(QIcon(QPixmap(22, 22)));
    tray.setContextMenu(&menu);
    tray.show();
    ASSERT_TRUE(test::waitUntil([&] { return !watcher.itemService().isEmpty(); }, 30000))
        << "the icon never registered with the watcher";

    const QString service = watcher.itemService();
    const QString menuProperty = call({u"--dest"_s, service, u"--object-path"_s, u"/StatusNotifierItem"_s,
                                       u"--method"_s, u"org.freedesktop.DBus.Properties.Get"_s,
                                       u"org.kde.StatusNotifierItem"_s, u"Menu"_s});
    // The reply wraps the path in a variant, printed like <objectpath '/Some/Path'>; only the part
    // in quotes is kept.
    const QString menuPath = QRegularExpression(uR"(objectpath '([^']+)')"_s).match(menuProperty).captured(1);
    ASSERT_FALSE(menuPath.isEmpty()) << menuProperty.toStdString();

    struct Case {
        std::optional<ModelTier> stored;
        const char* on;  // the label with its toggle-state 1
    };
    for (const Case& c : {Case{ModelTier::great, "_Opus"}, Case{ModelTier::fast, "_Haiku"}}) {
        SCOPED_TRACE(c.on);
        state.modelTier = c.stored;
        content.rebuild();
        QList<MenuItem> items;
        QString layout;
        const auto tiersShown = [&] {
            // The "--" keeps gdbus from taking -1 for an option. The arguments ask for the root
            // item 0, all levels below it, and, by the empty list, every property.
            layout = call({u"--dest"_s, service, u"--object-path"_s, menuPath, u"--method"_s,
                           u"com.canonical.dbusmenu.GetLayout"_s, u"--"_s, u"0"_s, u"-1"_s, u"@as []"_s});
            items = itemsOf(layout);
            for (const MenuItem& item : items)
                if (item.label == QLatin1String(c.on)) return item.toggleState == 1;
            return false;
        };
        // Asked again until the wanted tier is on, as the exported menu may lag behind rebuild().
        // In the second round a stale layout still has _Haiku at 0, so it is not accepted.
        ASSERT_TRUE(test::waitUntil(tiersShown, 30000)) << layout.toStdString();
        QStringList radios;
        for (const MenuItem& item : items) {
            // Entries of the whole menu pass through here, so a toggle type on anything but a
            // radio item fails the test.
            if (item.toggleType == u"radio"_s) radios << item.label + u'=' + QString::number(item.toggleState);
            else EXPECT_TRUE(item.toggleType.isEmpty()) << item.label.toStdString() << " is a " << item.toggleType.toStdString();
        }
        QStringList expected;
        // Order counts as well as state: with great stored the list must be _Haiku=0, _Sonnet=0,
        // _Opus=1.
        for (const char* tier : {"_Haiku", "_Sonnet", "_Opus"})
            expected << QLatin1String(tier) + (qstrcmp(tier, c.on) == 0 ? u"=1"_s : u"=0"_s);
        EXPECT_EQ(radios, expected);
    }
}

#include "TrayMenuDBusTest.moc"
