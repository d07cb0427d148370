#!/usr/bin/env bash
# Moved to tests/harness/session.sh; this path still runs it.
exec bash "$(dirname "$0")/../../harness/session.sh" "$@"
