# What the scripts share; sourced by them (. scripts/lib.sh), never run.

# The services enabled for logins and for the system, as their links: what
# a set-up or a test run may not leave enabled that was not before.
enabled_units() { find /etc/systemd/user /etc/systemd/system -type l 2>/dev/null | sort; }
# installed PACKAGE: whether dpkg has PACKAGE installed.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# The installed packages by name (without architecture), sorted.
installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' 2>/dev/null | awk '$1 == "ii" { print $2 }' | sort -u; }
# unit_package LINK: the package whose unit LINK enables (the file it points
# to, under /lib or /usr/lib alike); nothing when no package has it.
unit_package() {
    local target owner path
    target=$(readlink -f "$1" 2>/dev/null) || return 0
    for path in "$target" "${target#/usr}" "/usr$target"; do
        owner=$(dpkg-query -S "$path" 2>/dev/null | sed -n '1s/:.*//p' | sed 's/,.*//')
        [ -n "$owner" ] && { echo "${owner%%:*}"; return 0; }
    done
    return 0
}

# elapsed START: the time since START (date +%s.%N), as "12 s".
elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f s", b - a }'; }

# timed NAME COMMAND...: runs COMMAND as a job of its own (so that set -e
# holds inside a function it runs, and a signal to the script is taken at
# once), sets took to its time and timed_status to its status, and adds
# "NAME  TIME" to timings. It returns 0: called as the left of || or in an
# if, it would switch set -e off inside COMMAND.
timings=()
took=
timed_status=0
timed() {
    local name=$1 start pid
    shift
    start=$(date +%s.%N)
    timed_status=0
    "$@" &
    pid=$!
    wait "$pid" || timed_status=$?
    took=$(elapsed "$start")
    timings+=("$(printf '%-34s %s' "$name" "$took")")
}

# stage NAME COMMAND...: says it begins, runs it timed (above) and says its
# time, or fails by its name. The script defines say and fail.
stage() {
    local name=$1
    say "--- $name"
    timed "$@"
    [ "$timed_status" -eq 0 ] || fail "$name (status $timed_status)"
    say "$name took $took"
}

# apt_mirror APT_DIR CODENAME: the archive that the apt sources under
# APT_DIR (/etc/apt) take release CODENAME from (its main suite, not the
# security or updates ones), as apt itself would use it; the first where
# there are several, nothing where there is none. One-line sources
# (sources.list and sources.list.d/*.list, options in brackets included)
# and deb822 ones (sources.list.d/*.sources, Enabled: no left out).
apt_mirror() {
    local dir=$1 codename=$2
    {
        cat "$dir/sources.list" "$dir"/sources.list.d/*.list 2>/dev/null | awk -v c="$codename" '
            $1 == "deb" { i = 2; if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
                          if ($(i + 1) == c) print $i }'
        for f in "$dir"/sources.list.d/*.sources; do
            [ -e "$f" ] || continue
            awk -v c="$codename" 'BEGIN { RS = ""; FS = "\n" }
                { uri = ""; deb = 0; suite = 0; on = 1
                  for (k = 1; k <= NF; k++) {
                      line = $k; if (line ~ /^#/) continue
                      if (line ~ /^Types:/ && line ~ /[ \t]deb([ \t]|$)/) deb = 1
                      if (line ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", line); split(line, u, /[ \t]+/); uri = u[1] }
                      if (line ~ /^Suites:/) { n = split(line, s, /[ \t]+/); for (j = 2; j <= n; j++) if (s[j] == c) suite = 1 }
                      if (line ~ /^Enabled:[ \t]*no/) on = 0 }
                  if (deb && suite && on && uri != "") print uri }' "$f"
        done
    } | head -n 1
}

# release_expired VALID_UNTIL: whether a Release file's Valid-Until date
# has passed (a date that cannot be read counts as passed: apt would not
# take it either).
release_expired() {
    local until
    until=$(date -d "$1" +%s 2>/dev/null) || return 0
    [ "$until" -le "$(date +%s)" ]
}
