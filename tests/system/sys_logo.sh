#!/usr/bin/env bash
# Clicking the logo hands exactly the configured address to the browser,
# through the desktop's opener (xdg-open) and BROWSER.
. "$(dirname "$0")/lib.sh"
: "${TONMIRA_HOME_PAGE:?}"
opened="$TONMIRA_SESSION_DIR/opened.txt"
stub="$TONMIRA_SESSION_DIR/browser"
cat >"$stub" <<STUB
#!/bin/sh
printf '%s\n' "\$@" >"$opened"
STUB
chmod +x "$stub"
export BROWSER="$stub"
start_tonmira logo || exit 1
click_at 92 33
for _ in $(seq 100); do [ -s "$opened" ] && break; sleep 0.1; done
echo "browser was given: $(cat "$opened" 2>/dev/null)"
check 'the browser got exactly the configured address' test "$(cat "$opened" 2>/dev/null)" = "$TONMIRA_HOME_PAGE"
finish
