// Batched reads over the reader's own bus connection against real GTK 3 and
// Qt targets: they must answer what libatspi's element-by-element reads do.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <signal.h>
#include <atspi/atspi.h>

#include <memory>

#include "AccessibleLookup.h"
#include "GtkTarget.h"
#include "TargetAppProcess.h"
#include "capture/AttachmentDetection.h"
#include "platform/AccessibilityElement.h"
#include "platform/AccessibilityTreeReader.h"
#include "platform/AtspiSession.h"

using namespace corvane;
using namespace corvane::platform;

namespace {

// Up to `limit` elements of the application, breadth first.
QList<AccessibilityElement> elementsOf(const AccessibilityElement& application, int limit) {
    QList<AccessibilityElement> found;
    QList<AccessibilityElement> queue{application};
    while (!queue.isEmpty() && found.size() < limit) {
        AccessibilityElement next = queue.takeFirst();
        found.append(next);
        if (const auto children = next.children()) queue.append(*children);
    }
    return found;
}

QList<AccessibleAddress> addressesOf(const QList<AccessibilityElement>& elements) {
    QList<AccessibleAddress> out;
    for (const AccessibilityElement& element : elements) out.append(element.address());
    return out;
}

class AccessibilityTreeReaderTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(AtspiSession::ensure());
        ASSERT_TRUE(AccessibilityTreeReader::shared().connect());
        if (QByteArray(GetParam()) == "gtk") {
            gtk = std::make_unique<test::GtkTarget>(QStringLiteral("tree-reader-test"));
            ASSERT_TRUE(gtk->start());
            gtk->labels({QStringLiteral("Attached: notes.pdf"), QStringLiteral("plain label")});
            pid = gtk->pid();
        } else {
            // Qt joins the bus only when asked to, like the end-to-end runs do.
            qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
            qt = std::make_unique<test::TargetAppProcess>();
            const bool started = qt->start();
            qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
            ASSERT_TRUE(started);
            pid = qt->pid();
        }
        // Up once its window's fields are on the bus.
        ASSERT_TRUE(test::waitUntil([&] {
            application = AccessibilityElement::applicationOfProcess(pid);
            return !application.isNull() && elementsOf(application, 80).size() > 3;
        }));
    }

    std::unique_ptr<test::GtkTarget> gtk;
    std::unique_ptr<test::TargetAppProcess> qt;
    qint64 pid = 0;
    AccessibilityElement application;
};

}  // namespace

TEST_P(AccessibilityTreeReaderTest, OneBatchAnswersWhatElementReadsAnswer) {
    const QList<AccessibilityElement> elements = elementsOf(application, 80);
    ASSERT_GT(elements.size(), 3);
    AccessibilityTreeReader::Batch batch;
    const QList<AccessibleAddress> addresses = addressesOf(elements);
    const QList<AccessibleLabels> labels = AccessibilityTreeReader::shared().labels(addresses, batch);
    const QList<AccessibleAddress> parents = AccessibilityTreeReader::shared().parents(addresses, batch);
    const QList<std::optional<int>> roles = AccessibilityTreeReader::shared().roles(addresses, batch);
    ASSERT_EQ(labels.size(), elements.size());
    EXPECT_TRUE(batch.silent.isEmpty());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const AccessibilityElement& element = elements[i];
        SCOPED_TRACE(qPrintable(element.address().path + u' ' + element.name().value_or(QString())));
        EXPECT_EQ(labels[i].name, element.name());
        EXPECT_EQ(labels[i].description, element.description());
        EXPECT_EQ(labels[i].attributes, element.attributes());
        const auto children = element.children();
        ASSERT_TRUE(children.has_value());
        EXPECT_EQ(labels[i].children, addressesOf(*children));
        EXPECT_EQ(roles[i], element.role());
        if (i > 0) EXPECT_EQ(parents[i], element.parent().address());
    }
    // Above the application there is the desktop (GTK names the registry by
    // its unique name, libatspi by its well-known one) or nothing (Qt).
    if (!parents[0].isNull())
        EXPECT_EQ(AccessibilityTreeReader::shared().roles({parents[0]}, batch).constFirst(), ATSPI_ROLE_DESKTOP_FRAME);
}

TEST_P(AccessibilityTreeReaderTest, MalformedOrGoneAddressesAnswerNone) {
    AccessibilityTreeReader::Batch batch;
    const QList<AccessibleAddress> addresses = {
        {QStringLiteral("not a bus name"), QStringLiteral("/org/a11y/atspi/accessible/root")},
        {application.busName(), QStringLiteral("relative/path")},
        {QStringLiteral(":1.999999"), QStringLiteral("/org/a11y/atspi/accessible/root")},
        {application.busName(), QStringLiteral("/no/such/element")},
        application.address(),
    };
    const QList<AccessibleLabels> labels = AccessibilityTreeReader::shared().labels(addresses, batch);
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_FALSE(labels[i].name.has_value()) << i;
        EXPECT_FALSE(labels[i].children.has_value()) << i;
    }
    // Only what the target itself answers for an unknown path; nothing of the
    // application root leaks into it.
    EXPECT_NE(labels[3].children, labels[4].children);
    EXPECT_TRUE(labels[4].children.has_value());
    EXPECT_TRUE(batch.silent.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Toolkits, AccessibilityTreeReaderTest, ::testing::Values("gtk", "qt"),
                         [](const auto& info) { return std::string(info.param); });

TEST(AccessibilityTreeReaderStoppedTest, StoppedTargetCostsOneTimeoutAndIsSkippedAfter) {
    ASSERT_TRUE(AtspiSession::ensure());
    ASSERT_TRUE(AccessibilityTreeReader::shared().connect());
    test::GtkTarget target(QStringLiteral("tree-reader-stopped"));
    ASSERT_TRUE(target.start());
    const AccessibilityElement entry = test::findAccessible(target.pid(), QStringLiteral("entry-field"));
    ASSERT_FALSE(entry.isNull());
    const QList<AccessibilityElement> elements = elementsOf(AccessibilityElement::applicationOfProcess(target.pid()), 20);
    AtspiSession::forgetUnresponsive();
    ::kill(static_cast<pid_t>(target.pid()), SIGSTOP);

    AccessibilityTreeReader::Batch batch;
    batch.timeoutMs = 300;
    QElapsedTimer timer;
    timer.start();
    const QList<AccessibleLabels> labels = AccessibilityTreeReader::shared().labels(addressesOf(elements), batch);
    // The calls were all out before the first wait: about one timeout, not
    // one per call (the bound is loose on purpose).
    EXPECT_LT(timer.elapsed(), 4 * batch.timeoutMs);
    for (const AccessibleLabels& answer : labels) EXPECT_FALSE(answer.name.has_value());
    EXPECT_TRUE(batch.silent.contains(entry.busName()));
    // The same batch makes no more calls to it.
    timer.restart();
    EXPECT_FALSE(AccessibilityTreeReader::shared().roles({entry.address()}, batch).constFirst().has_value());
    EXPECT_LT(timer.elapsed(), batch.timeoutMs / 2);

    // The attachment walk leaves the target alone for a while afterwards.
    EXPECT_TRUE(Attachments::detectAttachments(entry).isEmpty());
    EXPECT_TRUE(AtspiSession::isUnresponsive(entry.busName()));
    timer.restart();
    EXPECT_TRUE(Attachments::startDetectingAttachments(entry).result().isEmpty());
    EXPECT_LT(timer.elapsed(), batch.timeoutMs / 2);

    ::kill(static_cast<pid_t>(target.pid()), SIGCONT);
    AtspiSession::forgetUnresponsive();
}
