// Keyboards for a headless Wayland compositor, for the system tests: virtual
// keyboards on the compositor's seat (the virtual-keyboard protocol, declared
// here by hand), each with a real layout from xkeyboard-config, driven by
// lines on stdin:
//   keyboard N LAYOUT [reversed]   a new keyboard N with that layout; reversed
//                                  numbers its keys from the top down
//                                  (key code k becomes 263 - k), as a virtual
//                                  keyboard may, with the positions named
//   down N NAME | up N NAME        the key at position NAME ("AD01") on N
// Each line is answered "ok" once the compositor has had it. The keyboards
// stay until stdin ends.
#include "wl_seat_tool.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// zwp_virtual_keyboard_manager_v1 and zwp_virtual_keyboard_v1, version 1.
extern const wl_interface kKeyboardInterface;
const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kKeyboardInterface};
const wl_message kManagerRequests[] = {
    {"create_virtual_keyboard", "on", kCreateTypes},
};
const wl_interface kManagerInterface = {"zwp_virtual_keyboard_manager_v1", 1, 1, kManagerRequests, 0, nullptr};
const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr};
const wl_message kKeyboardRequests[] = {
    {"keymap", "uhu", kNoTypes},
    {"key", "uuu", kNoTypes},
    {"modifiers", "uuuu", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kKeyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4, kKeyboardRequests, 0, nullptr};
enum { kKeymap = 0, kKey = 1 };

// Key codes k of the keymap's keycodes section become 263 - k (8..255 stays
// 8..255); the names stay on their keys, so positions are still known.
std::string reversed(const std::string& keymap)
{
    std::istringstream in(keymap);
    std::string out, line;
    bool inKeycodes = false;
    const std::regex code(R"(^(\s*<[^>]+>\s*=\s*)(\d+)(;.*)$)");
    while (std::getline(in, line)) {
        if (line.rfind("xkb_keycodes", 0) == 0)
            inKeycodes = true;
        else if (inKeycodes && line.rfind("};", 0) == 0)
            inKeycodes = false;
        std::smatch m;
        if (inKeycodes && std::regex_match(line, m, code)) {
            const long k = std::stol(m[2]);
            if (k >= 8 && k <= 255)
                line = m[1].str() + std::to_string(263 - k) + m[3].str();
        }
        out += line + '\n';
    }
    return out;
}

struct Keyboard {
    wl_proxy* proxy = nullptr;
    xkb_keymap* keymap = nullptr;
};

bool upload(wl_proxy* keyboard, const std::string& text)
{
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text.c_str(), text.size() + 1) != ssize_t(text.size() + 1))
        return false;
    wl_proxy_marshal(keyboard, kKeymap, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(text.size() + 1));
    close(fd);
    return true;
}

} // namespace

int main()
{
    SeatTool tool;
    if (!connectSeatTool("wl_keyboard", kManagerInterface, tool))
        return 1;
    wl_display* display = tool.display;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    std::map<std::string, Keyboard> keyboards;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, id, arg, option;
        words >> command >> id >> arg >> option;
        bool done = false;
        if (command == "keyboard") {
            const xkb_rule_names names{"evdev", "pc105", arg.c_str(), "", ""};
            Keyboard k;
            k.keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
            if (k.keymap) {
                char* text = xkb_keymap_get_as_string(k.keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
                std::string keymap = text;
                std::free(text);
                if (option == "reversed") {
                    keymap = reversed(keymap);
                    xkb_keymap_unref(k.keymap);
                    k.keymap = xkb_keymap_new_from_string(context, keymap.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                          XKB_KEYMAP_COMPILE_NO_FLAGS);
                }
                k.proxy = wl_proxy_marshal_constructor(tool.manager, 0, &kKeyboardInterface, tool.seat, nullptr);
                done = k.keymap && k.proxy && upload(k.proxy, keymap);
                keyboards[id] = k;
            }
        } else if (command == "down" || command == "up") {
            const auto it = keyboards.find(id);
            const xkb_keycode_t code = it == keyboards.end() ? XKB_KEYCODE_INVALID
                                                             : xkb_keymap_key_by_name(it->second.keymap, arg.c_str());
            if (code != XKB_KEYCODE_INVALID) {
                static uint32_t time = 0;
                time += 10;
                wl_proxy_marshal(it->second.proxy, kKey, time, code - 8, command == "down" ? 1u : 0u);
                done = true;
            }
        }
        wl_display_roundtrip(display);
        std::cout << (done ? "ok" : "failed: " + line) << std::endl;
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
