// Start-up of the shipped program on a real X server: from process start to
// the main window mapped and painted (a pixel of the blue control strip shows
// blue on the screen). Run inside tests/system/session.sh.
//   bench_startup PROGRAM RUNS LABEL
#include "stats.h"

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

bool stripIsBlue(xcb_connection_t* c, xcb_window_t root)
{
    // Client (282, 58) of the window at (209, 113): the strip between controls.
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 209 + 282, 113 + 58, 1, 1, ~0u), nullptr);
    if (!image) return false;
    const std::uint8_t* p = xcb_get_image_data(image);
    const bool blue = xcb_get_image_data_length(image) >= 3 && p[0] > 200 && p[1] < 40 && p[2] < 40;
    std::free(image);
    return blue; // BGRX
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    const int runs = std::atoi(argv[2]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point t0 = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execl(argv[1], argv[1], static_cast<char*>(nullptr));
            _exit(127);
        }
        bool shown = false;
        while (Clock::now() - t0 < std::chrono::seconds(10)) {
            if (stripIsBlue(c, root)) { shown = true; break; }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (shown) times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        while (stripIsBlue(c, root)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::printf("| %s | %zu | %.0f ms | %.0f–%.0f ms |\n", argv[3], times.size(), median(times),
                percentile(times, 0), percentile(times, 100));
    xcb_disconnect(c);
    return times.size() == std::size_t(runs) ? 0 : 1;
}
