/*
 * Turns labels and captured text into attachment references, and writes and reads those references
 * as JSON. A label goes through attachmentFromLabel, which flattens it to one line, asks
 * fileNameInText for a file name and gets the kind from that name's extension through
 * attachmentKind. Object placeholders in captured text give nameless references instead. The
 * functions keep no results between calls, so removing repeats is a separate step on a finished
 * list.
 */
#include "capture/AttachmentReference.h"

#include "core/TextClusters.h"

#include <QRegularExpression>
#include <QSet>

namespace corvane {

QJsonObject AttachmentReference::toJson() const {
    QJsonObject obj;
    obj.insert(QStringLiteral("kind"), kind);
    // An empty name is left out like an absent one, so the written object does not tell the two
    // apart.
    if (filename && !filename->isEmpty()) obj.insert(QStringLiteral("filename"), *filename);
    return obj;
}

// The first field that fails ends the decoding with its error. The kind is not checked against the
// known ones, so callers must expect any string there.
json::Decoded<AttachmentReference> AttachmentReference::fromJson(const QJsonObject& obj) {
    auto kind = json::requireString(obj, QLatin1StringView("kind"));
    if (!kind) return std::unexpected(kind.error());
    auto filename = json::optionalString(obj, QLatin1StringView("filename"));
    if (!filename) return std::unexpected(filename.error());
    return AttachmentReference{*kind, *filename};
}

namespace Attachments {

AttachmentList placeholderAttachments(const QString& text) {
    const int n = int(text.count(QChar(0xFFFC)));
    AttachmentList out;
    for (int i = 0; i < std::min(n, maxPlaceholders); ++i) out.append(AttachmentReference{QStringLiteral("media"), std::nullopt});
    return out;
}

AttachmentList dedupeAttachments(const AttachmentList& list) {
    QSet<QString> seen;
    AttachmentList out;
    for (const auto& ref : list) {
        // "image|a.png" and "file|a.png" are different keys, so both are kept. An absent name and
        // an empty one share a key such as "image|", and the first of them wins.
        const QString key = ref.kind + QLatin1Char('|') + ref.filename.value_or(QString());
        if (seen.contains(key)) continue;
        seen.insert(key);
        out.append(ref);
        if (out.size() >= maxKept) break;
    }
    return out;
}

std::optional<QString> fileNameInText(const QString& text) {
    // The name part excludes spaces, quotes, angle brackets and slashes: "my photo.png" gives
    // "photo.png" and "/tmp/a.png" gives "a.png". It is greedy, so "a.pdf.zip" is matched up to
    // ".zip".
    static const QRegularExpression re(
        QStringLiteral(R"(([^\s"'<>/\\]+\.(?:png|jpe?g|gif|webp|heic|tiff?|bmp|svg|pdf|txt|md|csv|json|docx?|xlsx?|pptx?|mp4|mov|webm|mp3|wav|m4a|zip)))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (!re.isValid()) return std::nullopt;
    const auto match = re.match(text);
    if (!match.hasMatch()) return std::nullopt;
    QString name = match.captured(1);
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    name = name.trimmed();
    if (name.isEmpty()) return std::nullopt;
    return TextClusters::leftWithoutSplittingPairs(name, maxFileNameLength);
}

QString attachmentKind(const QString& fileName) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    static const QSet<QString> images{"png", "jpg", "jpeg", "gif", "webp", "heic", "tif", "tiff", "bmp", "svg"};
    static const QSet<QString> videos{"mp4", "mov", "webm"};
    static const QSet<QString> audio{"mp3", "wav", "m4a"};
    if (images.contains(ext)) return QStringLiteral("image");
    if (videos.contains(ext)) return QStringLiteral("video");
    if (audio.contains(ext)) return QStringLiteral("audio");
    return QStringLiteral("file");
}

std::optional<AttachmentReference> attachmentFromLabel(const QString& label) {
    QString text = label;
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QString lower = text.toLower();
    const bool removal = lower.contains(QLatin1String("remove")) || lower.contains(QLatin1String("delete"));
    const bool attachmentWord = lower.contains(QLatin1String("attachment")) || lower.contains(QLatin1String("attached"));
    // A file name alone is no proof of an attachment: "report.pdf" gives nothing, while "Remove
    // report.pdf" gives a "file" reference with that name.
    if (const auto name = fileNameInText(text)) {
        if (removal || attachmentWord) return AttachmentReference{attachmentKind(*name), *name};
        return std::nullopt;
    }
    // Without a file name the label must speak of removal. Image is tested before file, so "Remove
    // image file" counts as an image.
    if (removal && lower.contains(QLatin1String("image"))) return AttachmentReference{QStringLiteral("image"), std::nullopt};
    if (removal && lower.contains(QLatin1String("file"))) return AttachmentReference{QStringLiteral("file"), std::nullopt};
    return std::nullopt;
}

}  // namespace Attachments
}  // namespace corvane
