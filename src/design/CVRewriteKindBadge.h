#pragma once

#include "design/CVCapsuleBadge.h"

namespace corvane {

// "Refine" (orange, circling arrows) or "Improve" (accent, wand) in a tinted capsule.
class CVRewriteKindBadge : public CVCapsuleBadge {
    Q_OBJECT
public:
    explicit CVRewriteKindBadge(bool isRefine, QWidget* parent = nullptr);

    bool isRefine() const { return isRefine_; }
    void setRefine(bool isRefine);
    static QColor color(bool isRefine, ColorScheme scheme);

    Look look(ColorScheme scheme) const override;

private:
    bool isRefine_;
};

}  // namespace corvane
