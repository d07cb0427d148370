#!/usr/bin/env bash
# Moved to tests/harness/pulse.sh; this path still runs it.
exec bash "$(dirname "$0")/../../harness/pulse.sh" "$@"
