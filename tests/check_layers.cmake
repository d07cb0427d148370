# The layers' dependency rule, read from their include lines: the MIDI
# contract (platform/midi) includes none of the other platform layers, and
# the MIDI-out layer and the synth include only the contract, never each
# other. The window's controls (platform/vcl) stand on the keyboard and the
# process's life, which include neither the controls nor each other, and
# nothing of the MIDI layers. A layer's own headers are included by their
# bare names.
#   cmake -DSOURCE=... -P check_layers.cmake
set(forbidden_midi mmsystem synth vcl keyboard lifecycle hlink)
set(forbidden_mmsystem synth vcl keyboard lifecycle hlink)
set(forbidden_synth mmsystem vcl keyboard lifecycle hlink)
set(forbidden_vcl midi mmsystem synth hlink)
set(forbidden_keyboard vcl lifecycle midi mmsystem synth hlink)
set(forbidden_lifecycle vcl keyboard midi mmsystem synth hlink)
set(faults "")
foreach(layer midi mmsystem synth vcl keyboard lifecycle)
    file(GLOB files ${SOURCE}/platform/${layer}/*.h ${SOURCE}/platform/${layer}/*.cpp)
    list(LENGTH files count)
    if(count EQUAL 0)
        message(FATAL_ERROR "platform/${layer} has no sources")
    endif()
    foreach(file IN LISTS files)
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS includes)
            foreach(other IN LISTS forbidden_${layer})
                if(line MATCHES "[<\"](\\.\\./)*${other}/")
                    string(APPEND faults "\n  ${file}: ${line}")
                endif()
            endforeach()
        endforeach()
    endforeach()
    message(STATUS "platform/${layer}: ${count} files")
endforeach()
# The product's libraries hold no test double.
file(GLOB_RECURSE doubles ${SOURCE}/platform/*recording* ${SOURCE}/platform/*fake*)
foreach(file IN LISTS doubles)
    string(APPEND faults "\n  ${file}: a test double in the product")
endforeach()
if(faults)
    message(FATAL_ERROR "The layers depend the wrong way:${faults}")
endif()
