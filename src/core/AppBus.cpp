/*
 * Creates the one bus on first use and never deletes it.
 */
#include "core/AppBus.h"

namespace corvane {

AppBus& AppBus::instance() {
    static AppBus* bus = new AppBus;
    return *bus;
}

}  // namespace corvane
