#!/usr/bin/env bash
# Moved to tests/harness/pipewire_daemon.sh; this path still runs it.
exec bash "$(dirname "$0")/../../harness/pipewire_daemon.sh" "$@"
