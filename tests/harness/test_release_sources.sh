#!/usr/bin/env bash
# What the release leg (scripts/test-release.sh) takes from this machine: the
# archive of its own apt sources, read from one-line and deb822 sources alike
# (its main suite's, not security's or updates'); and whether a Release
# file's Valid-Until has passed, the only case in which apt in the root is
# told to take it all the same.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/checks.sh"
. "$here/../../scripts/lib.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tonmira-sources.XXXXXX") || exit 1
trap 'rm -rf "${work:?}"' EXIT

# sources NAME FILE TEXT: an apt folder NAME holding FILE with TEXT.
sources() { mkdir -p "$work/$1/sources.list.d"; printf '%b' "$3" >"$work/$1/$2"; }
sources deb822 sources.list.d/debian.sources \
    'Types: deb\nURIs: http://security.example/debian-security\nSuites: bookworm-security\nComponents: main\n\n# a comment\nTypes: deb deb-src\nURIs: https://mirror.example/debian\nSuites: bookworm bookworm-updates\nComponents: main\n'
sources one-line sources.list \
    '# deb http://old.example/debian bookworm main\ndeb [arch=amd64 signed-by=/k.gpg] http://local.example/debian bookworm main\ndeb http://local.example/debian bookworm-updates main\n'
sources disabled sources.list.d/off.sources \
    'Types: deb\nURIs: http://off.example/debian\nSuites: bookworm\nEnabled: no\n'
sources source-only sources.list 'deb-src http://src.example/debian bookworm main\n'
sources other-release sources.list 'deb http://local.example/debian trixie main\n'

#    folder          the archive it gives for bookworm
rows='
deb822          https://mirror.example/debian
one-line        http://local.example/debian
disabled        -
source-only     -
other-release   -
'
while read -r dir expected; do
    [ -n "$dir" ] || continue
    [ "$expected" = - ] && expected=
    got=$(apt_mirror "$work/$dir" bookworm)
    check "$dir: the archive \"$got\"" test "$got" = "$expected"
done <<<"$rows"

check 'a Valid-Until past: expired' release_expired "Sat, 01 Jan 2000 00:00:00 UTC"
check 'a Valid-Until ahead: not expired' eval '! release_expired "$(date -u -d "+7 days" "+%a, %d %b %Y %H:%M:%S UTC")"'
check 'a Valid-Until that cannot be read: expired' release_expired "no date"
checks_done
