# Moved to tests/harness/checks.sh; this path still sources it.
. "$(dirname "${BASH_SOURCE[0]}")/../harness/checks.sh"
