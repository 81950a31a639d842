cmake_policy(SET CMP0007 NEW)
# The window-free rule's own test (run with cmake -P): configures a small project once per way of
# linking a widget module into a window-free library, and fails unless exactly the forbidden ways
# fail the configure step, each naming the library.
#   cmake -DLECTAVO_ROOT=<source> -DWORK=<scratch folder> -P CheckWindowFree.cmake
set(_cases
    "none|pass|-"
    "gui_allowed|pass|-"
    "direct_widgets|fail|top is window-free but links Qt6::Widgets"
    "widgets_through_library|fail|is window-free but links Qt6::Widgets"
    "gui_in_no_gui_library|fail|top is window-free but links Qt6::Gui"
    "qt_in_plain_library|fail|plain is window-free but links Qt6::Core"
    "link_added_in_another_folder|fail|is window-free but links Qt6::Widgets")
set(_failures 0)
foreach(_case IN LISTS _cases)
    string(REPLACE "|" ";" _parts "${_case}")
    list(GET _parts 0 _name)
    list(GET _parts 1 _expect)
    list(GET _parts 2 _message)
    file(REMOVE_RECURSE ${WORK}/${_name})
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${LECTAVO_ROOT}/cmake/tests/window_free_fixture
                -B ${WORK}/${_name} -G Ninja -DCASE=${_name} -DLECTAVO_ROOT=${LECTAVO_ROOT}
        RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    string(REGEX REPLACE "[ \t\r\n]+" " " _said "${_err}")
    if(_expect STREQUAL "pass" AND NOT _result EQUAL 0)
        message("FAIL ${_name}: the configure step failed but should pass:\n${_err}")
        math(EXPR _failures "${_failures} + 1")
    elseif(_expect STREQUAL "fail" AND _result EQUAL 0)
        message("FAIL ${_name}: the configure step passed but should fail")
        math(EXPR _failures "${_failures} + 1")
    elseif(_expect STREQUAL "fail" AND NOT _said MATCHES "${_message}")
        message("FAIL ${_name}: the configure step failed without saying '${_message}':\n${_err}")
        math(EXPR _failures "${_failures} + 1")
    else()
        message("PASS ${_name}")
    endif()
endforeach()
if(_failures GREATER 0)
    message(FATAL_ERROR "${_failures} case(s) of the window-free rule went wrong")
endif()
