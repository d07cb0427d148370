// What the Wayland test tools share: a connection to the compositor, its
// seat, and the manager global of the virtual devices a tool adds to it.
#pragma once

#include <wayland-client.h>

#include <cstdio>
#include <cstring>

struct SeatTool {
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

/// Connects and binds the seat and the `manager` global (version 1); says
/// why on stderr, as `tool`, and returns false when either is missing.
inline bool connectSeatTool(const char* tool, const wl_interface& manager, SeatTool& out)
{
    out.display = wl_display_connect(nullptr);
    if (!out.display) {
        std::fprintf(stderr, "%s: no Wayland display\n", tool);
        return false;
    }
    struct Binding {
        SeatTool* out;
        const wl_interface* manager;
    } binding{&out, &manager};
    static constexpr wl_registry_listener kRegistry = {
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            auto* b = static_cast<Binding*>(data);
            if (std::strcmp(interface, wl_seat_interface.name) == 0 && !b->out->seat)
                b->out->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
            if (std::strcmp(interface, b->manager->name) == 0 && !b->out->manager)
                b->out->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, b->manager, 1));
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(out.display);
    wl_registry_add_listener(registry, &kRegistry, &binding);
    wl_display_roundtrip(out.display);
    // Later globals are not looked at: the listener's data goes out of scope.
    wl_registry_destroy(registry);
    if (!out.seat || !out.manager) {
        std::fprintf(stderr, "%s: the compositor offers no %s\n", tool, manager.name);
        return false;
    }
    return true;
}
