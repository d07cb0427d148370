# free_x_display FROM TO: prints the first display number in FROM..TO with
# neither a lock file, a socket file nor an abstract socket. A root of its
# own (a chroot) has its own /tmp but shares the machine's abstract socket
# names, which X clients try first: a number in use outside counts as taken.
free_x_display() {
    local n abstract
    abstract=$(awk '$NF ~ /^@\/tmp\/\.X11-unix\/X[0-9]+$/ { sub(/.*X/, "", $NF); print $NF }' /proc/net/unix 2>/dev/null | sort -un)
    for n in $(seq "$1" "$2"); do
        [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ] || continue
        grep -qx "$n" <<<"$abstract" && continue
        echo "$n"; return 0
    done
    return 1
}
