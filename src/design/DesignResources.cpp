#include "design/DesignResources.h"

#include <QtGlobal>

// Resources compiled into a static library must be pulled in by name.
static void initQuilloryResources() { Q_INIT_RESOURCE(quillory); }

namespace corvane {

void initDesignResources() {
    static const bool done = [] {
        initQuilloryResources();
        return true;
    }();
    (void)done;
}

}  // namespace corvane
