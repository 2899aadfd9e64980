#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "core/Json.h"

namespace corvane {

struct ExplanationChange {
    QString summary;
    QString why;

    // Two changes with the same texts share an id.
    QString id() const { return summary + QLatin1Char('|') + why; }
    QJsonObject toJson() const;
    static json::Decoded<ExplanationChange> fromJson(const QJsonObject& obj);
    friend bool operator==(const ExplanationChange&, const ExplanationChange&) = default;
};

struct Explanation {
    QList<ExplanationChange> changes;

    QJsonObject toJson() const;
    static json::Decoded<Explanation> fromJson(const QJsonObject& obj);
    // The lenient reading: a missing, null or malformed explanation is none.
    static std::optional<Explanation> lenient(const QJsonObject& parent);
    friend bool operator==(const Explanation&, const Explanation&) = default;
};

// The answer of the improve endpoint, also what the cache stores.
struct ImprovementResult {
    QString intent;
    QString improvedPrompt;
    double confidence = 0;
    bool refinementAvailable = false;
    std::optional<Explanation> explanation;

    QJsonObject toJson() const;
    QByteArray toJsonBytes() const;
    static json::Decoded<ImprovementResult> fromJson(const QJsonObject& obj);
    static json::Decoded<ImprovementResult> fromJsonBytes(const QByteArray& bytes);

    // Numeric equality of the confidence: a NaN never equals itself.
    friend bool operator==(const ImprovementResult&, const ImprovementResult&) = default;
};

}  // namespace corvane
