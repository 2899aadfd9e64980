#pragma once

#include "design/CVCapsuleBadge.h"

namespace corvane {

// A green capsule with an up-right arrow and a percentage ("+" not added: 12%, -3%).
class CVLiftBadge : public CVCapsuleBadge {
    Q_OBJECT
public:
    explicit CVLiftBadge(qint64 pct, QWidget* parent = nullptr);

    qint64 pct() const { return pct_; }
    void setPct(qint64 pct);
    static QString text(qint64 pct);

    Look look(ColorScheme scheme) const override;

private:
    qint64 pct_;
};

}  // namespace corvane
