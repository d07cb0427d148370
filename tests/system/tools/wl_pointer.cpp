// A pointer for a headless Wayland compositor, for the system tests: a
// virtual pointer on the compositor's seat (the wlr virtual-pointer protocol,
// declared here by hand), driven by lines on stdin:
//   move X Y        pointer to output pixel X, Y (of a W x H output, argv)
//   down | up       left button
// It says "ready" once on the seat, and answers each line "ok" once the
// compositor has had it. It stays until stdin ends, so the seat keeps its
// pointer for the test.
#include "wl_seat_tool.h"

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

} // namespace

int main(int argc, char** argv)
{
    const unsigned width = argc > 2 ? std::stoul(argv[1]) : 1024;
    const unsigned height = argc > 2 ? std::stoul(argv[2]) : 768;
    SeatTool tool;
    if (!connectSeatTool("wl_pointer", kManagerInterface, tool))
        return 1;
    wl_display* display = tool.display;
    auto* pointer = wl_proxy_marshal_constructor(tool.manager, 0, &kPointerInterface, tool.seat, nullptr);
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
        std::printf("ok\n");
        std::fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
