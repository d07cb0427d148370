#!/usr/bin/env bash
# Installs what is needed, builds Tonmira in build-run/ (a folder of its own:
# build/ is the tests') and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build-run -j"$(nproc)" --target tonmira
exec ./build-run/tonmira
