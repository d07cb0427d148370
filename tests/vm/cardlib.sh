# Moved to tests/harness/cardlib.sh; this path still sources it.
. "$(dirname "${BASH_SOURCE[0]}")/../harness/cardlib.sh"
