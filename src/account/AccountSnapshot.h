#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "account/ModelTier.h"
#include "core/Json.h"

namespace corvane {

// The last known profile preferences of one user, kept in the preferences as
// "Corvane.accountSnapshot.v1" so they show at once on launch and stay when
// the service cannot be reached.
struct AccountSnapshot {
    static constexpr const char* defaultsKey = "Corvane.accountSnapshot.v1";

    QString userId;
    std::optional<QString> displayName;
    std::optional<bool> historyEnabled;
    std::optional<OutputStyle> outputStyle;
    std::optional<ModelTier> modelTier;
    // When it was written, in seconds since 2001-01-01 00:00:00 UTC (the
    // stored form). Nothing decides on it: a snapshot does not expire.
    double fetchedAt = 0;

    // Seconds between 1970-01-01 and 2001-01-01, the stored form's origin.
    static constexpr double referenceDateOffset = 978307200.0;

    // Compact JSON; absent fields are left out.
    QByteArray toJson() const;
    // "userId" (string) and "fetchedAt" (number) are required; the rest may be
    // missing or null; a wrong type or an unknown style or tier fails it all.
    static json::Decoded<AccountSnapshot> fromJson(const QByteArray& bytes);

    friend bool operator==(const AccountSnapshot&, const AccountSnapshot&) = default;
};

}  // namespace corvane
