#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "core/Json.h"

namespace corvane {

// An attachment seen beside the captured text: its kind ("image", "video",
// "audio", "file" or "media") and, where seen, a file name.
struct AttachmentReference {
    QString kind;
    std::optional<QString> filename;

    // {"kind": ...} plus "filename" only when present and not empty.
    QJsonObject toJson() const;
    static json::Decoded<AttachmentReference> fromJson(const QJsonObject& obj);

    friend bool operator==(const AttachmentReference&, const AttachmentReference&) = default;
};

using AttachmentList = QList<AttachmentReference>;

// Pure helpers of attachment detection.
namespace Attachments {
inline constexpr int maxPlaceholders = 10;
inline constexpr int maxCollected = 10;
inline constexpr int maxKept = 10;
inline constexpr int maxFileNameLength = 120;

// One "media" reference per U+FFFC in the text, at most ten.
AttachmentList placeholderAttachments(const QString& text);
// Drops repeats (same kind and file name), keeps order, stops at ten.
AttachmentList dedupeAttachments(const AttachmentList& list);
// A label such as "Remove image.png" or "Attached: report.pdf" to an attachment.
std::optional<AttachmentReference> attachmentFromLabel(const QString& label);
// The first file name with a known extension in the text, cut to 120 characters.
std::optional<QString> fileNameInText(const QString& text);
// Kind by the lower-cased extension of a file name.
QString attachmentKind(const QString& fileName);
}  // namespace Attachments

}  // namespace corvane
