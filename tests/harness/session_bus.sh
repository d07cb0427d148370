# A session bus for a desktop test's user, sourced by the test: run by root,
# since the bus refuses to run as a user the system has no entry for (which
# the test user may be) and to let such a user in by its credentials. So it
# asks none (anonymous clients); its socket is in the user's own runtime
# directory, which no one else may enter. Sourced, not run.
. "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# start_session_bus RUNTIME_DIR UID GID LOG: starts the bus at
# RUNTIME_DIR/bus, owned by the user, and prints its process id; fails if it
# does not come.
start_session_bus() {
    local dir=$1 uid=$2 gid=$3 log=$4 pid
    cat >"$dir/../session-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>ANONYMOUS</auth>
  <allow_anonymous/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --config-file="$dir/../session-bus.conf" --nofork --nopidfile >"$log" 2>&1 &
    pid=$!
    wait_until 5 test -S "$dir/bus" || { echo "the session bus did not start" >&2; return 1; }
    chown "$uid:$gid" "$dir/bus"
    echo "$pid"
}
