# Moved to tests/harness/lib.sh; this path still sources it.
. "$(dirname "${BASH_SOURCE[0]}")/../../harness/lib.sh"
