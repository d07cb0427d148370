#!/usr/bin/env bash
# On a screen scaled to 200 % (QT_SCALE_FACTOR=2): the window is twice its
# size, clicks on the scaled keys play their notes, and the logo is drawn
# from the 2x artwork, sharp, not the small bitmap smoothed up.
. "$(dirname "$0")/../harness/lib.sh"
export QT_SCALE_FACTOR=2
start_tonmira hidpi || exit 1
geometry=$(xwininfo -id "$WID")
w=$(sed -n 's/.*Width: //p' <<<"$geometry"); h=$(sed -n 's/.*Height: //p' <<<"$geometry")
x0=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry"); y0=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
echo "window $w x $h at $x0, $y0"
check 'the window is 1090 x 362' test "$w x $h" = "1090 x 362"

# play NAME PANEL HZ: holds the key at its scaled centre for 1 s.
play() {
    local x y f
    read -r x y <<<"$(key_centre "$2")"
    move_to $((2 * x)) $((2 * y))
    record_start "$ARTIFACTS/hidpi-$1.raw"
    xdotool mousedown 1; sleep 1; xdotool mouseup 1; sleep 0.5
    record_stop
    f=$(measure pitch 0.15 0.5)
    echo "$1: $f Hz (want $3)"
    check "$1 plays its pitch" num_between "$f" "$(awk -v h="$3" 'BEGIN{print h*0.98}')" "$(awk -v h="$3" 'BEGIN{print h*1.02}')"
}
play p1 1 130.81
play p13 13 261.63
play p37 37 1046.50

# The logo on the screen (client 8,8, 169 x 50, so 338 x 100 pixels) against
# the 2x artwork and against the 1x bitmap smoothed up to that size.
shot="$ARTIFACTS/hidpi.png"
screenshot "$shot"
art=$(dirname "$0")/../../assets
/usr/bin/convert "$shot" -crop "$((2 * LOGO[2]))x$((2 * LOGO[3]))+$((x0 + 2 * LOGO[0]))+$((y0 + 2 * LOGO[1]))" +repage "$ARTIFACTS/hidpi-logo.png"
/usr/bin/convert "$art/logo@2x.png" -resize '338x100!' "$ARTIFACTS/hidpi-sharp.png"
/usr/bin/convert "$art/logo.bmp" -resize '338x100!' "$ARTIFACTS/hidpi-soft.png"
rmse() { /usr/bin/compare -metric RMSE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/'; }
sharp=$(rmse "$ARTIFACTS/hidpi-logo.png" "$ARTIFACTS/hidpi-sharp.png")
soft=$(rmse "$ARTIFACTS/hidpi-logo.png" "$ARTIFACTS/hidpi-soft.png")
echo "logo on screen: RMSE $sharp against the 2x artwork, $soft against the 1x bitmap scaled up"
check 'the logo is the 2x artwork' awk -v a="$sharp" -v b="$soft" 'BEGIN { exit !(a < 0.05 && a < b / 2) }'
finish
