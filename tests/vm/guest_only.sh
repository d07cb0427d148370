# Moved to tests/harness/guest_only.sh; this path still sources it.
. "$(dirname "${BASH_SOURCE[0]}")/../harness/guest_only.sh"
