# The layers' dependency rule, read from their include lines: the text made
# printable (platform/text) includes none of the others; the MIDI
# contract (platform/midi) includes none of the other platform layers, and
# the MIDI-out layer and the synth include only the contract, never each
# other. The window's controls (platform/vcl) stand on the keyboard and the
# process's life, which include neither the controls nor each other, and
# nothing of the MIDI layers. The program itself (main/, MidiMain/: the
# entry and the keyboard window) is written against the thin layers only:
# no toolkit, sound or desktop library's header, and of the platform layers
# only the controls, the key codes, the MIDI-out calls and the web address's
# opener, the settings kept and the translations; those two include none of
# the others. A layer's own headers are included by their bare names.
#   cmake -DSOURCE=... -P layer_includes.cmake
set(forbidden_platform/text midi mmsystem synth vcl keyboard lifecycle hlink)
set(forbidden_platform/midi mmsystem synth vcl keyboard lifecycle hlink)
set(forbidden_platform/mmsystem synth vcl keyboard lifecycle hlink)
set(forbidden_platform/synth mmsystem vcl keyboard lifecycle hlink)
set(forbidden_platform/vcl midi mmsystem synth hlink)
set(forbidden_platform/keyboard vcl lifecycle midi mmsystem synth hlink)
set(forbidden_platform/lifecycle vcl keyboard midi mmsystem synth hlink)
set(forbidden_platform/settings vcl keyboard lifecycle midi mmsystem synth hlink language)
set(forbidden_platform/language vcl keyboard lifecycle midi mmsystem synth hlink settings)
set(libraries "<Q" "<q[a-z]*/" "<alsa/" "<fluidsynth" "<pipewire/" "<spa/" "<pulse/" "<jack/" "<xcb/"
    "<xkbcommon/" "<wayland-" "<dbus/")
set(faults "")
foreach(place platform/text platform/midi platform/mmsystem platform/synth platform/vcl platform/keyboard platform/lifecycle
        platform/settings platform/language main MidiMain)
    if(place MATCHES "^platform/")
        set(others ${forbidden_${place}})
        set(patterns "")
    else()
        set(others midi synth lifecycle)
        set(patterns ${libraries})
    endif()
    foreach(other IN LISTS others)
        list(APPEND patterns "[<\"](\\.\\./)*${other}/")
    endforeach()
    file(GLOB files ${SOURCE}/${place}/*.h ${SOURCE}/${place}/*.cpp)
    list(LENGTH files count)
    if(count EQUAL 0)
        message(FATAL_ERROR "${place} has no sources")
    endif()
    foreach(file IN LISTS files)
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS includes)
            foreach(pattern IN LISTS patterns)
                if(line MATCHES "${pattern}")
                    string(APPEND faults "\n  ${file}: ${line}")
                endif()
            endforeach()
        endforeach()
    endforeach()
    message(STATUS "${place}: ${count} files")
endforeach()
# The product's libraries hold no test double.
file(GLOB_RECURSE doubles ${SOURCE}/platform/*recording* ${SOURCE}/platform/*fake*)
foreach(file IN LISTS doubles)
    string(APPEND faults "\n  ${file}: a test double in the product")
endforeach()
if(faults)
    message(FATAL_ERROR "The layers depend the wrong way:${faults}")
endif()
