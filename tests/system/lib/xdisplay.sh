# Moved to tests/harness/xdisplay.sh; this path still sources it.
. "$(dirname "${BASH_SOURCE[0]}")/../../harness/xdisplay.sh"
