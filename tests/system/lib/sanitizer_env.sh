# Moved to tests/harness/sanitizer_env.sh; this path still sources it.
. "$(dirname "${BASH_SOURCE[0]}")/../../harness/sanitizer_env.sh"
