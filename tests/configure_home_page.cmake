# Configures the project with addresses the logo must not open and checks
# that each is refused with a clear message, and that a web address is taken.
#   cmake -DSOURCE=... -DWORK=... -P configure_home_page.cmake
set(refused
    "file:///etc/passwd"
    "javascript:alert(1)"
    "velquor.example"
    "https://"
    "https://x.example/\" && touch /tmp/x && \""
    "https://x.example/a b")
foreach(address IN LISTS refused)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/refused
                            -DTONMIRA_HOME_PAGE=${address}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0 OR NOT err MATCHES "must be an absolute http or https address")
        message(FATAL_ERROR "\"${address}\" was not refused: ${err}")
    endif()
    message(STATUS "refused: ${address}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/taken -DBUILD_TESTING=OFF
                        "-DTONMIRA_HOME_PAGE=http://velquor.example/a?b=c&d=%41"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "a web address was refused: ${err}")
endif()
message(STATUS "taken: http://velquor.example/a?b=c&d=%41")
