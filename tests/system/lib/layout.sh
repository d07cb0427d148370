# Moved to tests/harness/layout.sh; this path still sources it.
. "$(dirname "${BASH_SOURCE[0]}")/../../harness/layout.sh"
