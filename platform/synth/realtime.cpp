/*
 * Gets a thread SCHED_FIFO scheduling, either straight from the kernel or by D-Bus calls to RTKit.
 * The RTKit path opens its own system bus connection, reads two limits, lets realtimeGrant() turn
 * them into a priority and a time limit, lowers RLIMIT_RTTIME if needed and only then sends the
 * request. Any refusal or failure on that path comes back as text, and nothing is shared between
 * calls but the process's own limit.
 */
#include "realtime.h"

#include <dbus/dbus.h>

#include <cstdint>
#include <memory>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace realtime {

bool makeCurrentThreadRealtime(int priority)
{
    int policy = SCHED_OTHER;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0
        && (policy == SCHED_FIFO || policy == SCHED_RR))
        return true;
    param.sched_priority = priority;
    // SCHED_RESET_ON_FORK keeps real-time scheduling from passing to threads or processes this
    // thread creates.
    return pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

long currentThreadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

namespace {
constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kPath = "/org/freedesktop/RealtimeKit1";
// For each call: two property reads and the request can together wait about three seconds.
constexpr int kTimeoutMs = 1000;

struct BusCloser {
    void operator()(DBusConnection* bus) const
    {
        // libdbus wants a private connection closed before its last reference goes; a shared one
        // must not be closed.
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
};
struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Bus = std::unique_ptr<DBusConnection, BusCloser>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

struct Error {
    DBusError error;
    Error() { dbus_error_init(&error); }
    ~Error() { dbus_error_free(&error); }
    std::string text() const { return error.message ? error.message : "no answer"; }
};

// One of RTKit's integer properties; false when it cannot be read.
bool property(DBusConnection* bus, const char* name, std::int64_t& value)
{
    Message call(dbus_message_new_method_call(kService, kPath, "org.freedesktop.DBus.Properties", "Get"));
    if (!call)
        return false;
    const char* interface = kService;
    dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    // Its own error, as libdbus must be handed one that is not already set: a failed read here
    // leaves the caller's fit for the next call.
    Error error;
    Message reply(dbus_connection_send_with_reply_and_block(bus, call.get(), kTimeoutMs, &error.error));
    if (!reply)
        return false;
    DBusMessageIter args, variant;
    if (!dbus_message_iter_init(reply.get(), &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_VARIANT)
        return false;
    dbus_message_iter_recurse(&args, &variant);
    // The integer comes wrapped in a variant, and either width is accepted and widened to 64 bits.
    switch (dbus_message_iter_get_arg_type(&variant)) {
    case DBUS_TYPE_INT32: {
        dbus_int32_t v = 0;
        dbus_message_iter_get_basic(&variant, &v);
        value = v;
        return true;
    }
    case DBUS_TYPE_INT64: {
        dbus_int64_t v = 0;
        dbus_message_iter_get_basic(&variant, &v);
        value = v;
        return true;
    }
    default:
        return false;
    }
}
} // namespace

RealtimeGrant realtimeGrant(std::optional<std::int64_t> maxPriority, std::optional<std::int64_t> rttimeMaxUsec,
                            int asked)
{
    RealtimeGrant grant;
    // Only an answer that was read can refuse; an absent one falls through to the defaults below.
    if (maxPriority && *maxPriority < 1) {
        grant.why = "RTKit allows no real-time priority (MaxRealtimePriority " + std::to_string(*maxPriority) + ")";
        return grant;
    }
    if (rttimeMaxUsec && *rttimeMaxUsec <= 0) {
        grant.why = "RTKit allows no real-time time (RTTimeUSecMax " + std::to_string(*rttimeMaxUsec) + ")";
        return grant;
    }
    // Asked for 20, a highest of 10 gives 10, while 99 or no answer gives 20.
    grant.priority = maxPriority && *maxPriority < asked ? static_cast<int>(*maxPriority) : asked;
    grant.rttimeUsec = rttimeMaxUsec.value_or(200000); // RTKit's own default
    return grant;
}

std::string askRealtimeKit(long threadId, int priority)
{
    Error error;
    Bus bus(dbus_bus_get_private(DBUS_BUS_SYSTEM, &error.error));
    if (!bus)
        return "no system bus: " + error.text();
    // libdbus otherwise ends the whole process when a bus connection drops.
    dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);

    std::int64_t value = 0;
    std::optional<std::int64_t> most, rttimeMax;
    if (property(bus.get(), "MaxRealtimePriority", value))
        most = value;
    if (property(bus.get(), "RTTimeUSecMax", value))
        rttimeMax = value;
    const RealtimeGrant grant = realtimeGrant(most, rttimeMax, priority);
    if (!grant.why.empty())
        return grant.why;
    priority = grant.priority;
    const std::int64_t rttime = grant.rttimeUsec;
    rlimit limit{};
    // Only ever lowered, since an unprivileged process cannot raise a hard limit again: with
    // 200000 granted, a hard limit of 100000 stays, and an unlimited one becomes 200000. It holds
    // for the whole process.
    if (getrlimit(RLIMIT_RTTIME, &limit) == 0 && (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > rlim_t(rttime))) {
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(rttime);
        if (setrlimit(RLIMIT_RTTIME, &limit) != 0)
            return "RLIMIT_RTTIME could not be set";
    }

    Message call(dbus_message_new_method_call(kService, kPath, kService, "MakeThreadRealtime"));
    if (!call)
        return "no memory";
    // libdbus reads each argument through its address, so these variables must have exactly the
    // widths named in the call.
    const dbus_uint64_t thread = static_cast<dbus_uint64_t>(threadId);
    const dbus_uint32_t asked = static_cast<dbus_uint32_t>(priority);
    dbus_message_append_args(call.get(), DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &asked, DBUS_TYPE_INVALID);
    Message reply(dbus_connection_send_with_reply_and_block(bus.get(), call.get(), kTimeoutMs, &error.error));
    if (!reply)
        return "RTKit: " + error.text();
    return {};
}

} // namespace realtime
