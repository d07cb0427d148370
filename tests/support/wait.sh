# Moved to tests/harness/wait.sh; this path still sources it.
. "$(dirname "${BASH_SOURCE[0]}")/../harness/wait.sh"
