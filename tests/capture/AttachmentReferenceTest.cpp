/*
 * Checks how attachments are recognised from text and put into their final form. A label gives at
 * most one reference, with a kind and perhaps a file name, while object replacement characters in
 * a text give nameless "media" references. Both end up in lists that are deduplicated and capped,
 * and a single reference can be written as JSON.
 */
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "capture/AttachmentReference.h"

using namespace corvane;
using namespace corvane::Attachments;

// A leading word such as "Remove" or "Attached:" is required, so a bare "report.pdf" gives
// nothing. After it, a kind word alone gives a reference without a name; otherwise the extension
// sets the kind in either case, and a path is reduced to its last part.
TEST(AttachmentTest, LabelTable) {
    const struct {
        const char* label;
        std::optional<AttachmentReference> expected;
    } cases[] = {
        {"Remove photo.HEIC", AttachmentReference{"image", QStringLiteral("photo.HEIC")}},
        {"report.pdf", std::nullopt},
        {"Attached: report.pdf", AttachmentReference{"file", QStringLiteral("report.pdf")}},
        {"Remove image", AttachmentReference{"image", std::nullopt}},
        {"Delete file", AttachmentReference{"file", std::nullopt}},
        {"Remove", std::nullopt},
        {"attachment [notes.md]", AttachmentReference{"file", QStringLiteral("notes.md")}},
        {"Remove\tclip.MOV", AttachmentReference{"video", QStringLiteral("clip.MOV")}},
        {"delete voice.m4a", AttachmentReference{"audio", QStringLiteral("voice.m4a")}},
        {"   \n\t ", std::nullopt},
        {"Remove /tmp/a.png", AttachmentReference{"image", QStringLiteral("a.png")}},
        // No-break and em spaces part words like any other space.
        {"Remove\u00a0photo.png", AttachmentReference{"image", QStringLiteral("photo.png")}},
        {"Attached:\u2003notes.md", AttachmentReference{"file", QStringLiteral("notes.md")}},
    };
    // The labels hold non-ASCII spaces as UTF-8 bytes; read as Latin-1, each would fall apart into
    // several wrong characters.
    for (const auto& c : cases) EXPECT_EQ(attachmentFromLabel(QString::fromUtf8(c.label)), c.expected) << c.label;
}

TEST(AttachmentTest, FileNamesAreCutTo120Characters) {
    const QString longName = QString(200, QLatin1Char('a')) + QStringLiteral(".png");
    const auto name = fileNameInText(QStringLiteral("Remove ") + longName);
    ASSERT_TRUE(name.has_value());
    // The name is 204 characters long before the cut, so its extension is lost.
    EXPECT_EQ(name->size(), 120);
    // An emoji across the cut is kept whole, never half a surrogate pair.
    const auto emoji = fileNameInText(QStringLiteral("Remove ") + QString(119, QLatin1Char('b')) +
                                      QStringLiteral("\U0001F600") + QStringLiteral("c.png"));
    ASSERT_TRUE(emoji.has_value());
    // The limit counts the emoji as one character: 119 letters and the emoji make 120, though the
    // string is 121 UTF-16 units long.
    EXPECT_EQ(*emoji, QString(119, QLatin1Char('b')) + QStringLiteral("\U0001F600"));
    EXPECT_EQ(attachmentKind(QStringLiteral("noext")), QStringLiteral("file"));
    EXPECT_EQ(attachmentKind(QStringLiteral("a.TIFF")), QStringLiteral("image"));
}

TEST(AttachmentTest, PlaceholdersAndDeduplication) {
    const QString text = QStringLiteral("a") + QChar(0xFFFC) + QChar(0xFFFC) + QStringLiteral("b") + QChar(0xFFFC);
    const auto placeholders = placeholderAttachments(text);
    // Each placeholder counts here, neighbours included; merging them is left to the
    // deduplication.
    EXPECT_EQ(placeholders.size(), 3);
    EXPECT_EQ(dedupeAttachments(placeholders), (AttachmentList{{"media", std::nullopt}}));
    EXPECT_EQ(placeholderAttachments(QString(15, QChar(0xFFFC))).size(), 10);

    AttachmentList many;
    // Fourteen entries with twelve different names, f0 and f1 coming twice. Deduplication alone
    // would leave twelve, so the ten kept show the cap as well, and they start with the first name
    // seen.
    for (int i = 0; i < 14; ++i) many.append({"file", QStringLiteral("f%1.pdf").arg(i % 12)});
    const auto kept = dedupeAttachments(many);
    EXPECT_EQ(kept.size(), 10);
    EXPECT_EQ(kept.first().filename, QStringLiteral("f0.pdf"));
    // A reference without a name and one with an empty name share a key.
    EXPECT_EQ(dedupeAttachments({{"image", std::nullopt}, {"image", QString()}}).size(), 1);
}

TEST(AttachmentTest, JsonLeavesOutMissingOrEmptyFilename) {
    auto compact = [](const AttachmentReference& a) { return QJsonDocument(a.toJson()).toJson(QJsonDocument::Compact); };
    EXPECT_EQ(compact({"image", std::nullopt}), QByteArray(R"({"kind":"image"})"));
    EXPECT_EQ(compact({"image", QString()}), QByteArray(R"({"kind":"image"})"));
    // QJsonObject writes its keys in sorted order, which is why "filename" precedes "kind".
    EXPECT_EQ(compact({"file", QStringLiteral("a.pdf")}), QByteArray(R"({"filename":"a.pdf","kind":"file"})"));
}
