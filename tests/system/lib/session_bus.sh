# Moved to tests/harness/session_bus.sh; this path still sources it.
. "$(dirname "${BASH_SOURCE[0]}")/../../harness/session_bus.sh"
