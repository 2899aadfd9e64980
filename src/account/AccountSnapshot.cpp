/*
 * Converts the cached profile preferences to JSON and back, treating a snapshot as usable only
 * when the whole of it decodes.
 */
#include "account/AccountSnapshot.h"

#include <QJsonObject>

namespace corvane {

using namespace Qt::StringLiterals;

QByteArray AccountSnapshot::toJson() const {
    QJsonObject obj;
    obj.insert(u"userId"_s, userId);
    // Optional fields are written only when set, so an unknown preference reads back as unknown
    // and not as a default such as false.
    if (displayName) obj.insert(u"displayName"_s, *displayName);
    if (historyEnabled) obj.insert(u"historyEnabled"_s, *historyEnabled);
    if (outputStyle) obj.insert(u"outputStyle"_s, outputStyle->rawValue());
    if (modelTier) obj.insert(u"modelTier"_s, modelTier->rawValue());
    obj.insert(u"fetchedAt"_s, fetchedAt);
    return json::compact(obj);
}

// Checks the fields one after another and returns the first error; the snapshot is filled in only
// once all have the right type.
json::Decoded<AccountSnapshot> AccountSnapshot::fromJson(const QByteArray& bytes) {
    const auto obj = json::parseObject(bytes);
    if (!obj) return std::unexpected(obj.error());
    const auto userId = json::requireString(*obj, "userId"_L1);
    if (!userId) return std::unexpected(userId.error());
    const auto fetchedAt = json::requireNumber(*obj, "fetchedAt"_L1);
    if (!fetchedAt) return std::unexpected(fetchedAt.error());
    const auto displayName = json::optionalString(*obj, "displayName"_L1);
    if (!displayName) return std::unexpected(displayName.error());
    const auto history = json::optionalBool(*obj, "historyEnabled"_L1);
    if (!history) return std::unexpected(history.error());
    const auto style = json::optionalString(*obj, "outputStyle"_L1);
    if (!style) return std::unexpected(style.error());
    const auto tier = json::optionalString(*obj, "modelTier"_L1);
    if (!tier) return std::unexpected(tier.error());

    AccountSnapshot s;
    s.userId = *userId;
    s.fetchedAt = *fetchedAt;
    s.displayName = *displayName;
    s.historyEnabled = *history;
    // The outer value is the decoding result, already checked above, and the inner optional says
    // whether the field was there. A missing style therefore skips this block, while a string that
    // names no known style fails.
    if (*style) {
        s.outputStyle = OutputStyle::fromRawValue(**style);
        if (!s.outputStyle) return std::unexpected(json::DecodeError{u"Unknown output style."_s});
    }
    if (*tier) {
        s.modelTier = ModelTier::fromRawValue(**tier);
        if (!s.modelTier) return std::unexpected(json::DecodeError{u"Unknown model tier."_s});
    }
    return s;
}

}  // namespace corvane
