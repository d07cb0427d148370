// A pointer for a headless Wayland compositor, for the system tests: a
// virtual pointer on the compositor's seat (the wlr virtual-pointer protocol,
// declared here by hand), driven by lines on stdin:
//   move X Y        pointer to output pixel X, Y (of a W x H output, argv)
//   down | up       left button
// It stays until stdin ends, so the seat keeps its pointer for the test.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// zwlr_virtual_pointer_manager_v1 and zwlr_virtual_pointer_v1, version 1:
// only the requests used here, in the protocol's order.
extern const wl_interface kPointerInterface;
const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kPointerInterface};
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", nullptr},
};
const wl_interface kManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};
const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},
    {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},
    {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},
};
const wl_interface kPointerInterface = {"zwlr_virtual_pointer_v1", 1, 5, kPointerRequests, 0, nullptr};

enum { kMotionAbsolute = 1, kButton = 2, kFrame = 4 };
constexpr unsigned kLeftButton = 0x110; // BTN_LEFT

wl_seat* g_seat = nullptr;
wl_proxy* g_manager = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, "wl_seat") == 0 && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (std::strcmp(interface, kManagerInterface.name) == 0)
        g_manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManagerInterface, 1));
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {global, globalRemove};

} // namespace

int main(int argc, char** argv)
{
    const unsigned width = argc > 2 ? std::stoul(argv[1]) : 1024;
    const unsigned height = argc > 2 ? std::stoul(argv[2]) : 768;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wl_pointer: no Wayland display\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, nullptr);
    wl_display_roundtrip(display);
    if (!g_manager) {
        std::fprintf(stderr, "wl_pointer: the compositor offers no virtual pointer\n");
        return 1;
    }
    auto* pointer = wl_proxy_marshal_constructor(g_manager, 0, &kPointerInterface, g_seat, nullptr);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);

    unsigned time = 0;
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned x = 0, y = 0;
        time += 10;
        if (std::sscanf(line, "move %u %u", &x, &y) == 2)
            wl_proxy_marshal(pointer, kMotionAbsolute, time, x, y, width, height);
        else if (std::strncmp(line, "down", 4) == 0)
            wl_proxy_marshal(pointer, kButton, time, kLeftButton, 1u);
        else if (std::strncmp(line, "up", 2) == 0)
            wl_proxy_marshal(pointer, kButton, time, kLeftButton, 0u);
        else
            continue;
        wl_proxy_marshal(pointer, kFrame);
        wl_display_roundtrip(display);
        std::printf("done\n");
        std::fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
