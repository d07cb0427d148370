#!/usr/bin/env bash
# Builds the Debian package from this tree with Debian's own tools
# (dpkg-buildpackage, debhelper) and checks it with lintian. The package and
# the lintian report land in build-deb/.
#   bash scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh package
root=$PWD

version=$(sed -n 's/^project(Tonmira VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packaged=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "$version" != "$packaged" ]; then
    echo "package.sh: debian/changelog is at $packaged but the project at $version" >&2
    exit 1
fi

# dpkg-buildpackage writes beside the source tree: build in a copy.
out="$root/build-deb"
rm -rf "$out"
mkdir -p "$out/tonmira-$version"
tar -C "$root" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$out/tonmira-$version" -xf -
(cd "$out/tonmira-$version" && dpkg-buildpackage -b -us -uc -j"$(nproc)") >"$out/build.log" 2>&1 || {
    tail -n 40 "$out/build.log" >&2
    exit 1
}
deb="$out/tonmira_${version}_$(dpkg --print-architecture).deb"
lintian --info --display-info --pedantic "$deb" | tee "$out/lintian.txt"
if grep -q '^E: ' "$out/lintian.txt"; then
    echo "package.sh: lintian reports errors" >&2
    exit 1
fi
echo "package: $deb"
