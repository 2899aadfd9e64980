#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace corvane::gallery {

// Further sheets of the gallery (layout containers, list rows, window helpers).
std::vector<std::pair<QString, std::function<QWidget*()>>> moreSheets();

}  // namespace corvane::gallery
