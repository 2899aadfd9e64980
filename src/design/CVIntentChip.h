#pragma once

#include "design/CVCapsuleBadge.h"

namespace corvane {

// The intent of a stored rewrite as a capsule chip: "writing.email" reads
// "writing · email".
class CVIntentChip : public CVCapsuleBadge {
    Q_OBJECT
public:
    explicit CVIntentChip(const QString& intent, QWidget* parent = nullptr);

    QString intent() const { return intent_; }
    void setIntent(const QString& intent);

    QString displayIntent() const { return displayIntent(intent_); }
    // Splits at the first "." that ends a non-empty piece (leading dots are
    // dropped); two non-empty pieces join with " · ", else the intent unchanged.
    static QString displayIntent(const QString& intent);

    Look look(ColorScheme scheme) const override;

private:
    QString intent_;
};

}  // namespace corvane
