# Moved to tests/harness/seqlib.sh; this path still sources it.
. "$(dirname "${BASH_SOURCE[0]}")/../harness/seqlib.sh"
