// Prints what a screen reader finds showing in one process's windows, read
// from the accessibility bus: one line per object, "role|name|x y w h" (its
// place on the screen), with "|focused" after the one that has the focus. For
// desktop checks that must find a menu item to click where a person would.
//
//   quillory-accessible-list <pid>             what its windows show
//   quillory-accessible-list <pid> <seconds>   waits up to that long for an
//     object of the process to gain the focus, then prints it and the objects
//     beside it: a menu is no window of its application's tree, it is reached
//     from its focused item.
//
// Exits 1 when no application of that process is on the bus, or no focus
// came in time.
#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>

namespace {

int budget = 3000;

void walk(AtspiAccessible* object) {
    if (--budget < 0) return;
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    const bool focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    if (states) g_object_unref(states);
    if (showing) {
        gchar* role = atspi_accessible_get_role_name(object, nullptr);
        gchar* name = atspi_accessible_get_name(object, nullptr);
        AtspiRect* area = nullptr;
        if (AtspiComponent* component = atspi_accessible_get_component_iface(object)) {
            area = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
            g_object_unref(component);
        }
        std::printf("%s|%s|%d %d %d %d%s\n", role ? role : "", name ? name : "", area ? area->x : 0,
                    area ? area->y : 0, area ? area->width : 0, area ? area->height : 0, focused ? "|focused" : "");
        g_free(role);
        g_free(name);
        g_free(area);
    }
    const gint count = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < count && budget >= 0; ++i) {
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr)) {
            walk(child);
            g_object_unref(child);
        }
    }
}

guint wantedPid = 0;
bool heard = false;

void onFocus(AtspiEvent* event, void*) {
    if (!heard && event->detail1 == 1 && event->source &&
        atspi_accessible_get_process_id(event->source, nullptr) == wantedPid) {
        heard = true;
        if (AtspiAccessible* menu = atspi_accessible_get_parent(event->source, nullptr)) {
            const gint count = atspi_accessible_get_child_count(menu, nullptr);
            for (gint i = 0; i < count; ++i) {
                if (AtspiAccessible* item = atspi_accessible_get_child_at_index(menu, i, nullptr)) {
                    walk(item);
                    g_object_unref(item);
                }
            }
            g_object_unref(menu);
        }
        std::fflush(stdout);
        atspi_event_quit();
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

gboolean giveUp(gpointer) {
    atspi_event_quit();
    return G_SOURCE_REMOVE;
}

int waitForFocus(double seconds) {
    AtspiEventListener* listener =
        atspi_event_listener_new(reinterpret_cast<AtspiEventListenerCB>(&onFocus), nullptr, nullptr);
    if (!atspi_event_listener_register(listener, "object:state-changed:focused", nullptr)) return 1;
    // Told once the registry has the listener: the app sends its reports from then on.
    std::printf("listening\n");
    std::fflush(stdout);
    g_timeout_add(guint(seconds * 1000), &giveUp, nullptr);
    atspi_event_main();
    return heard ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <pid> [<seconds>]\n", argv[0]);
        return 2;
    }
    const guint pid = guint(std::strtoul(argv[1], nullptr, 10));
    if (atspi_init() < 0) return 1;
    atspi_set_timeout(3000, 3000);
    if (argc == 3) {
        wantedPid = pid;
        return waitForFocus(std::strtod(argv[2], nullptr));
    }
    AtspiAccessible* desktop = atspi_get_desktop(0);
    bool found = false;
    const gint count = desktop ? atspi_accessible_get_child_count(desktop, nullptr) : 0;
    for (gint i = 0; i < count && !found; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) continue;
        if (atspi_accessible_get_process_id(app, nullptr) == pid) {
            found = true;
            walk(app);
        }
        g_object_unref(app);
    }
    if (desktop) g_object_unref(desktop);
    return found ? 0 : 1;
}
