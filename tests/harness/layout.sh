# Where the window's controls are, for the tests that drive it from outside:
# each place as left top width height, in client pixels, as the window lays
# them out (MidiMain/midimain.cpp). tst_window's layoutForShellTests checks
# every place and point here against the real window.
LOGO=(8 8 169 50)
STOP_ALL=(192 13 81 17)
HOLD=(192 34 81 17)
OCTAVE_DOWN=(296 24 17 17)
MIDDLE_OCTAVE=(320 24 17 17)
OCTAVE_UP=(344 24 17 17)
INSTRUMENTS=(376 4 161 57)
INSTRUMENT_FRAME=2 INSTRUMENT_ROW=13
# The keys: white keys every 24 pixels from the left edge, a black key 8
# pixels before the white key to its right.
KEYS_LEFT=8 KEYS_TOP=66 WHITE_PITCH=24
WHITE_WIDTH=25 WHITE_HEIGHT=113 BLACK_WIDTH=17 BLACK_HEIGHT=65

# centre_of PLACE: the centre of a place above ("centre_of LOGO").
centre_of() {
    local -n place=$1
    echo "$((place[0] + place[2] / 2)) $((place[1] + place[3] / 2))"
}
# The tick box of "Hold Notes" (the square at its left end): its centre, and
# the 14 x 14 pixels inside its frame (as WIDTHxHEIGHT+X+Y), to tell checked
# from not.
hold_tick() { echo "$((HOLD[0] + HOLD[3] / 2)) $((HOLD[1] + HOLD[3] / 2))"; }
hold_tick_area() { echo "14x14+$((HOLD[0] + 1))+$((HOLD[1] + 2))"; }
# octave_button N: the centre of octave button N (1 down, 2 middle, 3 up).
octave_button() {
    case $1 in 1) centre_of OCTAVE_DOWN ;; 2) centre_of MIDDLE_OCTAVE ;; 3) centre_of OCTAVE_UP ;; esac
}
# instrument_row N: a point in the instrument list's row N (0 the top row
# shown), clear of its scroll bar.
instrument_row() {
    echo "$((INSTRUMENTS[0] + 64)) $((INSTRUMENTS[1] + INSTRUMENT_FRAME + INSTRUMENT_ROW * $1 + INSTRUMENT_ROW / 2))"
}
# key_centre N: the point where the tests press key panel N (1-37): a black
# key's centre, and on a white key the middle of its width, well below the
# black keys' ends.
key_centre() {
    local n=$1 white=0 i
    for ((i = 0; i < n - 1; i++)); do case $((i % 12)) in 1|3|6|8|10) ;; *) white=$((white + 1)) ;; esac; done
    case $(( (n - 1) % 12 )) in
    1|3|6|8|10) echo "$((KEYS_LEFT + WHITE_PITCH * white - 8 + BLACK_WIDTH / 2)) $((KEYS_TOP + BLACK_HEIGHT / 2))" ;;
    *) echo "$((KEYS_LEFT + WHITE_PITCH * white + WHITE_WIDTH / 2)) $((KEYS_TOP + 94))" ;;
    esac
}
