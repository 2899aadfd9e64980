/*
 * Turns the JSON of the memories endpoint into typed values and back, and runs its two calls.
 * fetch and patch only fill in a request; exchange sends it and hands the body to
 * Response::decode, which goes down through decodeObjects to the fromJson of the entries. Errors
 * travel back up as returned values: the first fault met ends the decoding, and no partly read
 * list comes out.
 */
#include "data/MemoriesClient.h"

#include <QJsonArray>

#include "data/ServiceRequest.h"

namespace corvane::MemoriesClient {

using namespace Qt::StringLiterals;

namespace {

// Decodes an array entry by entry through T::fromJson and stops at the first bad one. The key
// serves only the error text, so a fault in the third preset reads as presets[2] followed by the
// entry's own message.
template <typename T>
json::Decoded<QList<T>> decodeObjects(const QJsonArray& array, QLatin1StringView key) {
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject())
            return std::unexpected(json::DecodeError{u"Expected an object at %1[%2]."_s.arg(key).arg(i)});
        auto value = T::fromJson(array.at(i).toObject());
        if (!value) return std::unexpected(json::DecodeError{u"%1[%2]: %3"_s.arg(key).arg(i).arg(value.error().description)});
        out.append(std::move(*value));
    }
    return out;
}

// The shared tail of fetch and patch. A failed send is passed on as it came, while a body that
// cannot be decoded becomes a ServiceError made from the decode error, so callers have one error
// type to check.
QCoro::Task<std::expected<Response, ServiceError>> exchange(ServiceRequest request) {
    auto answer = co_await ServiceRequest::send(std::move(request));
    if (!answer) co_return std::unexpected(answer.error());
    auto response = Response::decode(answer->body);
    if (!response) co_return std::unexpected(ServiceError(response.error()));
    co_return std::move(*response);
}

}  // namespace

json::Decoded<CustomMemory> CustomMemory::fromJson(const QJsonObject& obj) {
    // A preset's four required fields, then the optional creation date.
    auto common = Preset::fromJson(obj);
    if (!common) return std::unexpected(common.error());
    auto createdAt = json::optionalString(obj, "created_at"_L1);
    if (!createdAt) return std::unexpected(createdAt.error());
    return CustomMemory{std::move(common->id), std::move(common->label), std::move(common->instruction), common->enabled,
                        *createdAt};
}

QJsonObject CustomMemory::toJson() const {
    QJsonObject obj{{u"id"_s, id}, {u"label"_s, label}, {u"instruction"_s, instruction}, {u"enabled"_s, enabled}};
    // Left out rather than written as null; fromJson reads the missing key back as no value, so a
    // round trip compares equal.
    if (createdAt) obj.insert(u"created_at"_s, *createdAt);
    return obj;
}

json::Decoded<Preset> Preset::fromJson(const QJsonObject& obj) {
    auto id = json::requireString(obj, "id"_L1);
    if (!id) return std::unexpected(id.error());
    auto label = json::requireString(obj, "label"_L1);
    if (!label) return std::unexpected(label.error());
    auto instruction = json::requireString(obj, "instruction"_L1);
    if (!instruction) return std::unexpected(instruction.error());
    auto enabled = json::requireBool(obj, "enabled"_L1);
    if (!enabled) return std::unexpected(enabled.error());
    return Preset{*id, *label, *instruction, *enabled};
}

json::Decoded<Response> Response::decode(const QByteArray& body) {
    auto obj = json::parseObject(body);
    if (!obj) return std::unexpected(obj.error());
    auto presets = json::requireArray(*obj, "presets"_L1);
    if (!presets) return std::unexpected(presets.error());
    auto custom = json::requireArray(*obj, "custom"_L1);
    if (!custom) return std::unexpected(custom.error());
    auto preview = json::requireString(*obj, "composed_preview"_L1);
    if (!preview) return std::unexpected(preview.error());
    // The three keys are checked before any entry is decoded, so a missing composed_preview is
    // reported ahead of a bad entry in presets.
    auto presetList = decodeObjects<Preset>(*presets, "presets"_L1);
    if (!presetList) return std::unexpected(presetList.error());
    auto customList = decodeCustomList(*custom, "custom"_L1);
    if (!customList) return std::unexpected(customList.error());
    return Response{std::move(*presetList), std::move(*customList), *preview};
}

// Gives the template above, which is private to this file, a name the store can call when it reads
// its mirror.
json::Decoded<QList<CustomMemory>> decodeCustomList(const QJsonArray& array, QLatin1StringView key) {
    return decodeObjects<CustomMemory>(array, key);
}

QJsonArray encodeCustomList(const QList<CustomMemory>& list) {
    QJsonArray array;
    for (const auto& m : list) array.append(m.toJson());
    return array;
}

QByteArray patchBody(const std::optional<QStringList>& enabledPresets, const std::optional<QList<CustomMemory>>& custom) {
    QJsonObject body;
    if (enabledPresets) body.insert(u"enabled_presets"_s, QJsonArray::fromStringList(*enabledPresets));
    if (custom) body.insert(u"custom_memories"_s, encodeCustomList(*custom));
    return json::compact(body);
}

QCoro::Task<std::expected<Response, ServiceError>> fetch(CancelToken cancel) {
    ServiceRequest request;
    request.segments = {u"api"_s, u"memories"_s};
    request.cancel = std::move(cancel);
    co_return co_await exchange(std::move(request));
}

// Both lists become optionals that hold a value in patchBody, so both keys are written here: an
// empty list goes out as [], not as a missing key.
QCoro::Task<std::expected<Response, ServiceError>> patch(QStringList enabledPresets, QList<CustomMemory> custom, CancelToken cancel) {
    ServiceRequest request;
    request.method = "PATCH";
    request.segments = {u"api"_s, u"memories"_s};
    request.jsonBody = patchBody(enabledPresets, custom);
    request.cancel = std::move(cancel);
    co_return co_await exchange(std::move(request));
}

}  // namespace corvane::MemoriesClient
