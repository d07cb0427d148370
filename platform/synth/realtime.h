// Real-time scheduling for the threads that feed the audio server, asked
// for the way desktop audio clients do: of the kernel where the user may,
// else of RTKit on the system bus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace realtime {

/// On the audio thread, once: whether it runs real-time now. A thread that
/// already does (PipeWire makes its data thread so) is left as it is;
/// otherwise the kernel is asked for SCHED_FIFO at `priority`, which needs an
/// rtprio limit an ordinary desktop user does not have.
bool makeCurrentThreadRealtime(int priority);

/// The calling thread's id, as the kernel and RTKit know it.
long currentThreadId();

/// Off the audio thread (it waits for the bus): asks RTKit
/// (org.freedesktop.RealtimeKit1) to make thread `threadId` of this process
/// real-time at `priority`, or at RTKit's highest if that is lower. RTKit
/// wants a process whose RLIMIT_RTTIME is no more than its own limit: that
/// is set first. Returns an empty string on success, else why not.
std::string askRealtimeKit(long threadId, int priority);

/// What RTKit's answers allow: the priority to ask for (`asked`, or RTKit's
/// highest if lower) and the RLIMIT_RTTIME to set, in microseconds. Answers
/// out of range (a highest priority below 1, a time limit of zero or less)
/// allow nothing: `why` says so, and the limit is not touched.
struct RealtimeGrant {
    int priority = 0;
    std::int64_t rttimeUsec = 0;
    std::string why;
};
RealtimeGrant realtimeGrant(std::optional<std::int64_t> maxPriority, std::optional<std::int64_t> rttimeMaxUsec,
                            int asked);

} // namespace realtime
