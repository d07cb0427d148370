#!/usr/bin/env bash
# Moved to tests/harness/throwaway_root.sh; this path still runs it.
exec bash "$(dirname "$0")/../harness/throwaway_root.sh" "$@"
