#pragma once

// This process's own accessible tree as a screen reader sees it over the
// AT-SPI bus: every showing object with its role, name and the states a
// screen reader speaks. The walk runs on a thread of its own while the event
// loop answers the bus on the calling one.

#include <QList>
#include <QString>

#include <atspi/atspi.h>

#include <atomic>
#include <thread>
#include <unistd.h>

#include "QtTestSupport.h"
#include "platform/AccessibilityElement.h"
#include "platform/AtspiSession.h"

namespace corvane::test {

// Qt publishes its widgets on the accessibility bus only while something asks
// for them; a test that reads them is that something. Include this header
// before any QApplication exists.
inline const bool accessibleBridgeOn = qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

struct AccessibleNode {
    QString role;
    QString name;
    QString description;
    bool checked = false;
    bool pressed = false;
    bool selected = false;
    bool focused = false;
    bool enabled = true;
    bool showing = false;
    bool expandable = false;
    bool expanded = false;
};

inline QList<AccessibleNode> readAccessibleTree(int budget = 4000) {
    QList<AccessibleNode> nodes;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        if (platform::AtspiSession::ensure()) {
            platform::AtspiSession::setCallTimeout(3000);
            const auto app = platform::AccessibilityElement::applicationOfProcess(getpid());
            if (app)
                app.findDescendant(
                    [&](const platform::AccessibilityElement& e) {
                        AccessibleNode node;
                        node.role = e.roleName().value_or(QString());
                        node.name = e.name().value_or(QString());
                        node.description = e.description().value_or(QString());
                        node.checked = e.hasState(ATSPI_STATE_CHECKED);
                        node.pressed = e.hasState(ATSPI_STATE_PRESSED);
                        node.selected = e.hasState(ATSPI_STATE_SELECTED);
                        node.focused = e.hasState(ATSPI_STATE_FOCUSED);
                        node.enabled = e.hasState(ATSPI_STATE_ENABLED);
                        node.showing = e.hasState(ATSPI_STATE_SHOWING);
                        node.expandable = e.hasState(ATSPI_STATE_EXPANDABLE);
                        node.expanded = e.hasState(ATSPI_STATE_EXPANDED);
                        nodes.append(node);
                        return false;
                    },
                    budget);
        }
        done = true;
    });
    waitUntil([&] { return done.load(); }, 120000);
    reader.join();
    return nodes;
}

// The roles of the children of the first showing object with `role` and
// `name`, hidden ones included; nullopt when there is no such object.
inline std::optional<QStringList> childRolesOf(const QString& role, const QString& name) {
    std::optional<QStringList> roles;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        if (platform::AtspiSession::ensure()) {
            platform::AtspiSession::setCallTimeout(3000);
            const auto app = platform::AccessibilityElement::applicationOfProcess(getpid());
            int budget = 4000;
            const auto found = app ? app.findDescendant(
                                         [&](const platform::AccessibilityElement& e) {
                                             return e.roleName().value_or(QString()) == role &&
                                                    e.name().value_or(QString()) == name;
                                         },
                                         budget)
                                   : platform::AccessibilityElement();
            if (found) {
                roles.emplace();
                for (const auto& child : found.children().value_or(QList<platform::AccessibilityElement>()))
                    roles->append(child.roleName().value_or(QString()));
            }
        }
        done = true;
    });
    waitUntil([&] { return done.load(); }, 120000);
    reader.join();
    return roles;
}

inline const AccessibleNode* findNode(const QList<AccessibleNode>& nodes, const QString& role, const QString& name) {
    for (const AccessibleNode& node : nodes)
        if (node.role == role && node.name == name) return &node;
    return nullptr;
}

inline QString describeTree(const QList<AccessibleNode>& nodes) {
    QString out;
    for (const AccessibleNode& node : nodes)
        out += QStringLiteral("  %1 \"%2\"%3%4\n")
                   .arg(node.role, node.name, node.checked ? QStringLiteral(" checked") : QString(),
                        node.focused ? QStringLiteral(" focused") : QString());
    return out;
}

}  // namespace corvane::test
