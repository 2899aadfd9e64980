/*
 * Sets up an empty row without margins; a fractional spacing is truncated, 8.6 to 8.
 */
#include "design/GlassActionContainer.h"

namespace corvane {

GlassActionContainer::GlassActionContainer(qreal spacing, QWidget* parent)
    : QWidget(parent), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(static_cast<int>(spacing));
}

}  // namespace corvane
