#!/usr/bin/env bash
# Moved to tests/harness/pipewire.sh; this path still runs it.
exec bash "$(dirname "$0")/../../harness/pipewire.sh" "$@"
