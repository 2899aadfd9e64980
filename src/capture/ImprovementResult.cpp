/*
 * Converts improve answers to and from JSON, both for the endpoint's replies and for storage.
 * Decoding runs from the bytes down to the single change, and each level returns the first error
 * it meets. The explanation is the exception: its errors stop at lenient, so a bad one costs the
 * explanation and not the answer.
 */
#include "capture/ImprovementResult.h"

#include <QJsonArray>

namespace corvane {

using namespace Qt::StringLiterals;

QJsonObject ExplanationChange::toJson() const {
    return QJsonObject{{u"summary"_s, summary}, {u"why"_s, why}};
}

json::Decoded<ExplanationChange> ExplanationChange::fromJson(const QJsonObject& obj) {
    auto summary = json::requireString(obj, "summary"_L1);
    if (!summary) return std::unexpected(summary.error());
    auto why = json::requireString(obj, "why"_L1);
    if (!why) return std::unexpected(why.error());
    return ExplanationChange{*summary, *why};
}

QJsonObject Explanation::toJson() const {
    QJsonArray arr;
    for (const auto& c : changes) arr.append(c.toJson());
    return QJsonObject{{u"changes"_s, arr}};
}

// Strict: one bad entry fails the whole list, so no partial explanation is returned. An empty
// array is valid and gives an explanation without changes.
json::Decoded<Explanation> Explanation::fromJson(const QJsonObject& obj) {
    auto arr = json::requireArray(obj, "changes"_L1);
    if (!arr) return std::unexpected(arr.error());
    Explanation out;
    for (const auto& v : *arr) {
        if (!v.isObject()) return std::unexpected(json::DecodeError{u"Expected an object in \"changes\"."_s});
        auto change = ExplanationChange::fromJson(v.toObject());
        if (!change) return std::unexpected(change.error());
        out.changes.append(*change);
    }
    return out;
}

// If the second of three changes lacks "why", fromJson fails and the result is none, not the two
// good changes.
std::optional<Explanation> Explanation::lenient(const QJsonObject& parent) {
    const auto v = parent.value("explanation"_L1);
    if (!v.isObject()) return std::nullopt;
    auto e = fromJson(v.toObject());
    if (!e) return std::nullopt;
    return *e;
}

QJsonObject ImprovementResult::toJson() const {
    QJsonObject obj{{u"intent"_s, intent},
                    {u"improved_prompt"_s, improvedPrompt},
                    {u"confidence"_s, confidence},
                    {u"refinement_available"_s, refinementAvailable}};
    // The key is left out when there is no explanation, which lenient reads back as none.
    if (explanation) obj.insert(u"explanation"_s, explanation->toJson());
    return obj;
}

QByteArray ImprovementResult::toJsonBytes() const { return json::compact(toJson()); }

// The four fields read here are required, and the first one missing or of the wrong type decides
// the error.
json::Decoded<ImprovementResult> ImprovementResult::fromJson(const QJsonObject& obj) {
    auto intent = json::requireString(obj, "intent"_L1);
    if (!intent) return std::unexpected(intent.error());
    auto prompt = json::requireString(obj, "improved_prompt"_L1);
    if (!prompt) return std::unexpected(prompt.error());
    auto confidence = json::requireNumber(obj, "confidence"_L1);
    if (!confidence) return std::unexpected(confidence.error());
    auto refinable = json::requireBool(obj, "refinement_available"_L1);
    if (!refinable) return std::unexpected(refinable.error());
    return ImprovementResult{*intent, *prompt, *confidence, *refinable, Explanation::lenient(obj)};
}

json::Decoded<ImprovementResult> ImprovementResult::fromJsonBytes(const QByteArray& bytes) {
    auto obj = json::parseObject(bytes);
    if (!obj) return std::unexpected(obj.error());
    return fromJson(*obj);
}

}  // namespace corvane
