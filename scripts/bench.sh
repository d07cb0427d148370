#!/usr/bin/env bash
# Installs what is needed, builds the benchmarks and runs them; prints tables.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTONMIRA_BENCH=ON
cmake --build build-bench -j"$(nproc)"
exec tests/harness/session.sh bash bench/run.sh build-bench
