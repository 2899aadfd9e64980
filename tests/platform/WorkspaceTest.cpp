/*
 * Checks how windows are matched to applications and how the focus moves between them, on a live X
 * display. Separate target processes play the foreign applications, while a QWidget and bare X
 * windows stand for this program's own. Focus changes pass through other processes, so the tests
 * poll for their effect where it may come late. The bare windows carry chosen properties only,
 * which shows the source of each name, title and pid.
 */
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "TargetAppProcess.h"
#include "platform/Workspace.h"
#include "platform/X11Connection.h"

#include <QFileInfo>

#include <optional>

using namespace corvane;
using platform::Workspace;

namespace {

TEST(WorkspaceTest, FrontmostApplicationIsTheActiveWindowsApp) {
    test::TargetAppProcess target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.activate());
    auto front = Workspace::frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->appId, QStringLiteral("QuilloryTarget"));
    EXPECT_EQ(front->pid, target.pid());
    EXPECT_EQ(front->window, target.window());
    EXPECT_EQ(front->title, QStringLiteral("Quillory Target"));
    EXPECT_FALSE(Workspace::isOwnApp(*front));
}

TEST(WorkspaceTest, ActivationMovesTheFocusBetweenApplicationsAndBackToUs) {
    test::TargetAppProcess one({QStringLiteral("--app-id"), QStringLiteral("TargetOne")});
    test::TargetAppProcess two({QStringLiteral("--app-id"), QStringLiteral("TargetTwo")});
    ASSERT_TRUE(one.start());
    ASSERT_TRUE(two.start());
    ASSERT_TRUE(one.activate());
    EXPECT_EQ(Workspace::frontmostApplication()->appId, QStringLiteral("TargetOne"));
    ASSERT_TRUE(two.activate());
    EXPECT_EQ(Workspace::frontmostApplication()->appId, QStringLiteral("TargetTwo"));
    // Also asks the first application for its own view, polled because it learns of the lost focus
    // in its own time.
    EXPECT_TRUE(test::waitUntil([&] { return !one.state().value(QStringLiteral("active")).toBool(); }));

    QWidget own;
    own.setWindowTitle(QStringLiteral("Own window"));
    own.resize(200, 100);
    own.show();
    // The window must be known to the lookup before it is activated, and show() can return before
    // the X server and window manager have finished with it.
    ASSERT_TRUE(test::waitUntil([&] { return Workspace::applicationForWindow(quint32(own.winId())).has_value(); }));
    Workspace::activate(quint32(own.winId()));
    // Activation is a request that takes effect later, so the frontmost window is polled until it
    // is ours; the checks below would otherwise see the second target.
    ASSERT_TRUE(test::waitUntil([&] {
        auto front = Workspace::frontmostApplication();
        return front && front->window == quint32(own.winId());
    }));
    auto front = Workspace::frontmostApplication();
    EXPECT_TRUE(Workspace::isOwnApp(*front));
    EXPECT_EQ(front->appId, Workspace::ownAppId());
    EXPECT_EQ(front->title, QStringLiteral("Own window"));

    // Hand the focus back to where it was.
    Workspace::activate(two.window());
    EXPECT_TRUE(test::waitUntil([&] { return two.state().value(QStringLiteral("active")).toBool(); }));
}

// A bare X window of this process with only the properties a case sets:
// what each application leaves out decides where its name and title come from.
class BareWindow {
public:
    BareWindow() {
        c_ = platform::X11Connection::connection();
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, platform::X11Connection::rootWindow(), 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    // Destroys only the window, since the connection is borrowed from X11Connection. The flush
    // sends the request now instead of leaving it queued until later traffic.
    ~BareWindow() {
        xcb_destroy_window(c_, window_);
        xcb_flush(c_);
    }
    // X counts a property in items, not bytes: 14 bytes at format 8 are 14 items, a 4-byte pid at
    // format 32 is one. The format must be 8, 16 or 32. The request is only queued here, not
    // flushed.
    void set(xcb_atom_t property, xcb_atom_t type, int format, const QByteArray& bytes) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, property, type, format,
                            uint32_t(bytes.size() / (format / 8)), bytes.constData());
    }
    quint32 id() const { return window_; }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

TEST(WorkspaceTest, ApplicationOfAWindowTakesEachNameFromWhereItIs) {
    using platform::X11Connection;
    const qint64 ownPid = QCoreApplication::applicationPid();
    // Takes the last path component of the running program's link target, the name expected when a
    // window has a pid but no class.
    const QString ownExe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1);
    struct Case {
        const char* name;
        // An absent value leaves the property unset on the window, which differs from setting it
        // to empty bytes.
        std::optional<QByteArray> wmClass, netName, legacyName;
        bool pid;
        QString appId, title;
        qint64 expectedPid;
    };
    // WM_CLASS holds two NUL-terminated strings, the instance and then the class. The lengths are
    // given explicitly because the bytes contain NULs at which a plain C string would end: 6 + 1 +
    // 6 + 1 = 14 for the first row, 6 + 1 + 1 = 8 for the empty class. The first row also shows
    // that the class wins over the instance and _NET_WM_NAME over WM_NAME.
    const Case cases[] = {
        {"everything set", QByteArray("editor\0Editor\0", 14), QByteArray("Notes \xe2\x80\x94 Editor"), QByteArray("legacy"),
         true, QStringLiteral("Editor"), QStringLiteral("Notes \u2014 Editor"), ownPid},
        {"class part empty: the instance", QByteArray("editor\0\0", 8), std::nullopt, std::nullopt, false,
         QStringLiteral("editor"), QString(), 0},
        {"only the old title", QByteArray("term\0Term\0", 10), std::nullopt, QByteArray("old title"), false,
         QStringLiteral("Term"), QStringLiteral("old title"), 0},
        {"no class: the program of the pid", std::nullopt, QByteArray("Untitled"), std::nullopt, true, ownExe,
         QStringLiteral("Untitled"), ownPid},
        {"nothing set", std::nullopt, std::nullopt, std::nullopt, false, QString(), QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareWindow window;
        if (c.wmClass) window.set(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, *c.wmClass);
        if (c.netName) window.set(X11Connection::atom("_NET_WM_NAME"), X11Connection::atom("UTF8_STRING"), 8, *c.netName);
        if (c.legacyName) window.set(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, *c.legacyName);
        if (c.pid) {
            // Narrowed from qint64 because the property is a single 32-bit item; the byte array
            // copies these four bytes.
            const quint32 pid = quint32(ownPid);
            window.set(X11Connection::atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                       QByteArray(reinterpret_cast<const char*>(&pid), 4));
        }
        const auto app = Workspace::applicationForWindow(window.id());
        // Holds even for the window with nothing set: an existing window yields an entry with
        // empty names and pid 0, not an empty result.
        ASSERT_TRUE(app);
        EXPECT_EQ(app->window, window.id());
        EXPECT_EQ(app->pid, c.expectedPid);
        EXPECT_EQ(app->appId, c.appId);
        EXPECT_EQ(app->title, c.title);
    }
}

TEST(WorkspaceTest, PointerScreenIsAScreen) {
    EXPECT_NE(Workspace::pointerScreen(), nullptr);
}

}  // namespace
