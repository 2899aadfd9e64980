#pragma once

namespace corvane {

// Makes the bundled fonts, icons and images (":/fonts", ":/icons", ":/images")
// available; safe to call any number of times.
void initDesignResources();

}  // namespace corvane
