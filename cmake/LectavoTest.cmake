# Each folder keeps its tests in tests/ beside its code. Each test is a Qt Test executable run
# by ctest. Tests that need no display run on the
# offscreen platform. Tests that need a real X display carry the label "xvfb" and tests that
# need a sound server the label "sound"; scripts/test.sh runs ctest under Xvfb and a PulseAudio
# null sink so both kinds run on a machine without a screen or a sound card. Every test links
# lectavo_testsupport (testsupport/); one that drives the main window adds
# lectavo_testsupport_window to its LIBS, one that reads printed PDF files back
# lectavo_testsupport_pdf.
#
# Every test points speech-dispatcher's client at a socket in the build folder where nothing
# listens (LECTAVO_TEST_NO_SPEECHD): an address that is set also turns the client's autospawn
# off, so no test starts the user's or the system's speech-dispatcher. The speech-dispatcher
# test starts a private one and points at it itself.
set(LECTAVO_TEST_NO_SPEECHD "SPEECHD_ADDRESS=unix_socket:${CMAKE_BINARY_DIR}/no-speech-dispatcher.sock")

function(lectavo_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV;RUN_UNDER" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test lectavo_testsupport ${T_LIBS} lectavo_warnings)
    target_compile_definitions(${name} PRIVATE
        LECTAVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LECTAVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
    # RUN_UNDER: a command the test runs under (dbus-run-session --, for a D-Bus session).
    add_test(NAME ${name} COMMAND ${T_RUN_UNDER} $<TARGET_FILE:${name}>)
    if("xvfb" IN_LIST T_LABELS)
        set(_env "QT_QPA_PLATFORM=xcb" ${LECTAVO_TEST_NO_SPEECHD} ${T_ENV})
    else()
        set(_env "QT_QPA_PLATFORM=offscreen" ${LECTAVO_TEST_NO_SPEECHD} ${T_ENV})
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}" LABELS "${T_LABELS}"
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
