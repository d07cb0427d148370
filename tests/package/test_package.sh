#!/usr/bin/env bash
# The Debian package, for real: builds it from this tree; then, in a
# throwaway root of this machine's own (throwaway_root.sh), so that a
# tonmira the machine has installed is never touched, installs it with
# apt-get, validates its desktop entry and metainfo, starts the installed
# program under a private X server and audio server and hears a key, purges
# it and checks that none of its files remain. Last, the machine's package
# database must be as it was. Needs root (CI runs as root); without it the
# test is skipped (exit 77).
set -u
if [ "${1:-}" = --inside ]; then inside=1; else inside=0; fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing a package needs root"
    exit 77
fi
: "${SOUNDCHECK:?}" "${ARTIFACTS:?}"
mkdir -p "$ARTIFACTS"
. "$root/tests/harness/checks.sh"

if [ "$inside" = 0 ]; then
    bash "$root/scripts/package.sh" >"$ARTIFACTS/package.log" 2>&1
    check 'the package builds and lintian reports no error' test $? -eq 0
    deb=$(ls "$root"/build-deb/tonmira_*_"$(dpkg --print-architecture)".deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || { tail -n 30 "$ARTIFACTS/package.log"; echo "no package was built"; exit 1; }
    echo "lintian: $(grep -c . "$root/build-deb/lintian.txt") tag(s)"; cat "$root/build-deb/lintian.txt"
    before=$(md5sum </var/lib/dpkg/status)
    installed_before=$(dpkg-query -W -f='${Version} ${Status}' tonmira 2>/dev/null)
    # The sound checker and the artifacts may live outside the checkout (a
    # build folder beside it).
    "$here/../harness/throwaway_root.sh" --bind "$(dirname "$SOUNDCHECK")" --bind "$ARTIFACTS" \
        env SOUNDCHECK="$SOUNDCHECK" ARTIFACTS="$ARTIFACTS" DEB="$deb" bash "$0" --inside
    check 'in a throwaway root, the package installs, plays and purges' test $? -eq 0
    check "this machine's package database is as it was" test "$(md5sum </var/lib/dpkg/status)" = "$before"
    check "and so is its tonmira (${installed_before:-none})" \
        test "$(dpkg-query -W -f='${Version} ${Status}' tonmira 2>/dev/null)" = "$installed_before"
    checks_done
    exit 0
fi

# In the throwaway root.
: "${DEB:?}"
deb=$DEB
check 'a root of its own' test "$(stat -f -c %T /)" = overlayfs

DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >"$ARTIFACTS/apt-install.log" 2>&1
check 'apt-get installs the package' test $? -eq 0
files=$(dpkg -L tonmira 2>/dev/null)
for f in /usr/bin/tonmira /usr/libexec/tonmira/notewarden /usr/share/applications/tonmira.desktop \
         /usr/share/metainfo/example.velquor.tonmira.metainfo.xml \
         /usr/share/man/man1/tonmira.1.gz /usr/share/doc/tonmira/copyright \
         /usr/share/icons/hicolor/scalable/apps/tonmira.svg \
         /usr/share/tonmira/translations/tonmira_de.qm /usr/share/tonmira/translations/tonmira_zh_CN.qm; do
    check "installed: $f" test -s "$f"
done
check 'the installed program speaks German where asked' \
    test "$(LANGUAGE=de /usr/bin/tonmira --help | head -n 1 | cut -d' ' -f1)" = "Aufruf:"
for size in 16 22 24 32 48 64 128 256; do
    icon=/usr/share/icons/hicolor/${size}x${size}/apps/tonmira.png
    check "icon $size x $size is drawn at that size" \
        test "$(/usr/bin/identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}"
done
check 'the installed desktop entry validates' desktop-file-validate /usr/share/applications/tonmira.desktop
check 'the installed metainfo validates' appstreamcli validate --no-net /usr/share/metainfo/example.velquor.tonmira.metainfo.xml
check 'the manual page reads' bash -c 'man -l /usr/share/man/man1/tonmira.1.gz 2>/dev/null | grep -q "piano keyboard"'

TONMIRA_BIN=/usr/bin/tonmira "$root/tests/harness/session.sh" bash "$here/play_installed.sh"
check 'the installed program opens its window and sounds' test $? -eq 0

DEBIAN_FRONTEND=noninteractive apt-get purge -y tonmira >"$ARTIFACTS/apt-purge.log" 2>&1
check 'apt-get purges the package' test $? -eq 0
check 'dpkg no longer knows it' bash -c '! dpkg -s tonmira >/dev/null 2>&1'
left=0
while IFS= read -r f; do
    [ -n "$f" ] && [ ! -d "$f" ] && [ -e "$f" ] && { echo "left behind: $f"; left=$((left + 1)); }
done <<<"$files"
check "none of its $(grep -c . <<<"$files") paths remain" test "$left" -eq 0
checks_done
