#include "GallerySections.h"

namespace corvane::gallery {

std::vector<std::pair<QString, std::function<QWidget*()>>> moreSheets() { return {}; }

}  // namespace corvane::gallery
