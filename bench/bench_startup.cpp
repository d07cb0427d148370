// Start-up of the shipped program on a real X server: from process start to
// the main window mapped and painted (a pixel of the blue control strip shows
// blue on the screen). Run inside tests/system/lib/session.sh.
//   bench_startup [--mapped] PROGRAM RUNS LABEL [BASELINE BASELINE_LABEL]
// With --mapped, to the first top-level window mapped instead, for programs
// of other layouts (a peer beside ours).
// With a baseline, the two are started in turn, run by run, so that both
// meet the same machine, and their ratio is printed after the rows.
#include "stats.h"

#include <xcb/xcb.h>

#include <csignal>
#include <string>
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
// Whether a top-level window was mapped since the last look.
bool topLevelMapped(xcb_connection_t* c)
{
    bool mapped = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY
            && !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect)
            mapped = true;
        std::free(event);
    }
    return mapped;
}

bool g_mapped = false; // --mapped

// One start: milliseconds to the strip shown (or the window mapped), or a
// negative number.
double startOnce(xcb_connection_t* c, xcb_window_t root, const char* program)
{
    topLevelMapped(c);
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    double ms = -1;
    while (Clock::now() - t0 < std::chrono::seconds(10)) {
        if (g_mapped ? topLevelMapped(c) : stripIsBlue(c, root)) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    while (!g_mapped && stripIsBlue(c, root)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    topLevelMapped(c);
    return ms;
}

void row(const char* label, const std::vector<double>& times)
{
    std::printf("| %s | %zu | %.0f ms | %.0f–%.0f ms |\n", label, times.size(), median(times),
                percentile(times, 0), percentile(times, 100));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--mapped") {
        g_mapped = true;
        --argc;
        ++argv;
    }
    if (argc < 4) return 2;
    const int runs = std::atoi(argv[2]);
    const char* baseline = argc >= 6 ? argv[4] : nullptr;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (g_mapped) {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }

    std::vector<double> times, baseTimes;
    for (int i = 0; i < runs; ++i) {
        if (const double ms = startOnce(c, root, argv[1]); ms >= 0) times.push_back(ms);
        if (baseline)
            if (const double ms = startOnce(c, root, baseline); ms >= 0) baseTimes.push_back(ms);
    }
    row(argv[3], times);
    if (baseline) {
        row(argv[5], baseTimes);
        if (!times.empty() && !baseTimes.empty())
            std::printf("\nRatio of the medians: %.2f\n", median(times) / median(baseTimes));
    }
    xcb_disconnect(c);
    const bool all = times.size() == std::size_t(runs) && (!baseline || baseTimes.size() == std::size_t(runs));
    return all ? 0 : 1;
}
