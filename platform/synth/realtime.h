// Real-time scheduling for the threads that feed the audio server, asked
// for the way desktop audio clients do: of the kernel where the user may,
// else of RTKit on the system bus.
#pragma once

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

} // namespace realtime
