# Moved to tests/harness/procs.sh; this path still sources it.
. "$(dirname "${BASH_SOURCE[0]}")/../../harness/procs.sh"
