// Accessible labels of attachment chips, and attachment records in JSON.
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzInput.h"
#include "capture/AttachmentReference.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)Attachments::attachmentFromLabel(fuzz::text(data, size));
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytes(data, size));
    if (document.isObject()) (void)AttachmentReference::fromJson(document.object());
    return 0;
}
