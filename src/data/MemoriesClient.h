#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

#include "core/Json.h"
#include "core/Task.h"
#include "data/ServiceError.h"

namespace corvane {

// The service's memories: standing instructions of the user, read with GET and
// written back whole with PATCH "/api/memories". Both answer with a Response.
namespace MemoriesClient {

struct CustomMemory {
    QString id;
    QString label;
    QString instruction;
    bool enabled = true;
    std::optional<QString> createdAt;  // "created_at"; missing or null gives none

    static json::Decoded<CustomMemory> fromJson(const QJsonObject& obj);
    // "created_at" only when there is a value.
    QJsonObject toJson() const;

    friend bool operator==(const CustomMemory&, const CustomMemory&) = default;
};

struct Preset {
    QString id;
    QString label;
    QString instruction;
    bool enabled = false;

    static json::Decoded<Preset> fromJson(const QJsonObject& obj);
    friend bool operator==(const Preset&, const Preset&) = default;
};

struct Response {
    QList<Preset> presets;
    QList<CustomMemory> custom;
    QString composedPreview;

    // Every key required, every value of its type; any fault fails the whole answer.
    static json::Decoded<Response> decode(const QByteArray& body);
};

// Lists of memories in their JSON form (the mirror uses the same coding).
json::Decoded<QList<CustomMemory>> decodeCustomList(const QJsonArray& array, QLatin1StringView key);
QJsonArray encodeCustomList(const QList<CustomMemory>& list);

// The PATCH body: each key written only when given (never as null).
QByteArray patchBody(const std::optional<QStringList>& enabledPresets, const std::optional<QList<CustomMemory>>& custom);

QCoro::Task<std::expected<Response, ServiceError>> fetch(CancelToken cancel = {});
// Writes the caller's whole list of memories.
QCoro::Task<std::expected<Response, ServiceError>> patch(QStringList enabledPresets, QList<CustomMemory> custom,
                                                          CancelToken cancel = {});

}  // namespace MemoriesClient
}  // namespace corvane
