#!/usr/bin/env bash
# The shipped program's window on a real X server: names, size, fixed border.
. "$(dirname "$0")/../harness/lib.sh"
start_tonmira window || exit 1

name=$(xprop -id "$WID" WM_NAME)
class=$(xprop -id "$WID" WM_CLASS)
hints=$(xprop -id "$WID" WM_NORMAL_HINTS)
geometry=$(xwininfo -id "$WID")
echo "$name"; echo "$class"; echo "$hints"
check 'caption is "Velquor Tonmira"' grep -q 'WM_NAME(STRING) = "Velquor Tonmira"' <<<"$name"
check 'window class is Tonmira' grep -q '"Tonmira"$' <<<"$class"
check 'client area is 545 x 181' bash -c "grep -q 'Width: 545' <<<'$geometry' && grep -q 'Height: 181' <<<'$geometry'"
check 'minimum size equals maximum size' bash -c "grep -q 'minimum size: 545 by 181' <<<'$hints' && grep -q 'maximum size: 545 by 181' <<<'$hints'"
# The window asks the window manager for no maximise button: Motif hints,
# functions field (bit 4 = maximise), as Qt sets them.
motif=$(xprop -id "$WID" _MOTIF_WM_HINTS 2>/dev/null)
echo "$motif"
check 'no maximise' bash -c "
    read -r flags functions _ <<<\"\$(sed 's/.*= //; s/,/ /g' <<<'$motif')\"
    [ \$(( flags & 1 )) -eq 1 ] && [ \$(( functions & 16 )) -eq 0 ]"
check 'placed at 209, 113' bash -c "grep -q 'Absolute upper-left X:  209' <<<'$geometry' && grep -q 'Absolute upper-left Y:  113' <<<'$geometry'"

# What the screen shows there: the blue strip just inside the window's
# top-left corner, a white key below it, and the screen's black outside.
screenshot "$ARTIFACTS/window.png"
pixel() { /usr/bin/convert "$ARTIFACTS/window.png" -format "%[pixel:p{$1,$2}]" info:; }
echo "strip $(pixel $((209 + 290)) $((113 + 58))), key $(pixel $((209 + 20)) $((113 + 170))), outside $(pixel 100 100)"
check 'the strip is blue on the screen' grep -qE '^(srgb\(0,0,255\)|blue)$' <<<"$(pixel $((209 + 290)) $((113 + 58)))"
check 'a white key below it' grep -qE '^(srgb\(255,255,255\)|white)$' <<<"$(pixel $((209 + 20)) $((113 + 170)))"
finish
