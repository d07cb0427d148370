#!/usr/bin/env bash
# Clicking the logo hands exactly the configured address to the browser,
# through the desktop's opener (xdg-open) and BROWSER.
. "$(dirname "$0")/lib/lib.sh"
: "${TONMIRA_HOME_PAGE:?}"
browser_stub
start_tonmira logo || exit 1
click_at $(centre_of LOGO)
wait_opened
echo "browser was given: $(cat "$OPENED" 2>/dev/null)"
check 'the browser got exactly the configured address' test "$(cat "$OPENED" 2>/dev/null)" = "$TONMIRA_HOME_PAGE"
finish
