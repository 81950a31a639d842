# The window-free libraries: the program's logic that tests use without a display, and that the
# launcher and lectavo-export link without loading any widget code. lectavo_check_window_free()
# runs once at the end of the configure step, after every folder has added its links, and fails
# it when such a library reaches a forbidden Qt module through any chain of links: its own, or
# those of the libraries it links, wherever in the tree they were added.

# Follows the link items of target (direct and interface links, through other targets, imported
# Qt targets included) and appends every target name reached to the variable named by out_var.
function(_lectavo_link_closure target out_var)
    set(_seen "")
    set(_todo "${target}")
    while(_todo)
        list(POP_FRONT _todo _item)
        # Generator expressions that only wrap a name ($<LINK_ONLY:x>) are unwrapped; other
        # generator expressions cannot name a library at configure time and are skipped.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _item "${_item}")
        if(_item MATCHES "^\\$<" OR _item STREQUAL "" OR _item IN_LIST _seen)
            continue()
        endif()
        list(APPEND _seen "${_item}")
        if(NOT TARGET "${_item}")
            continue()
        endif()
        get_target_property(_aliased "${_item}" ALIASED_TARGET)
        if(_aliased)
            list(APPEND _todo "${_aliased}")
        endif()
        get_target_property(_type "${_item}" TYPE)
        set(_props INTERFACE_LINK_LIBRARIES)
        get_target_property(_imported "${_item}" IMPORTED)
        if(NOT _imported AND NOT _type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND _props LINK_LIBRARIES)
        endif()
        foreach(_prop IN LISTS _props)
            get_target_property(_links "${_item}" ${_prop})
            if(_links)
                list(APPEND _todo ${_links})
            endif()
        endforeach()
    endwhile()
    set(${out_var} "${_seen}" PARENT_SCOPE)
endfunction()

# Declares target window-free: it may never reach Qt Widgets (nor the modules built on it). With
# NO_GUI it may not reach Qt Gui either; with NO_QT no Qt library at all (every Qt module links
# Qt Core, so reaching any of them reaches Qt6::Core).
function(lectavo_window_free target)
    cmake_parse_arguments(W "NO_GUI;NO_QT" "" "" ${ARGN})
    set(_forbidden Qt6::Widgets)
    if(W_NO_GUI OR W_NO_QT)
        list(APPEND _forbidden Qt6::Gui)
    endif()
    if(W_NO_QT)
        list(APPEND _forbidden Qt6::Core Qt6::Network)
    endif()
    set_property(GLOBAL APPEND PROPERTY LECTAVO_WINDOW_FREE "${target}")
    set_property(GLOBAL PROPERTY "LECTAVO_WINDOW_FREE_FORBIDS_${target}" "${_forbidden}")
endfunction()

# Checks every library declared with lectavo_window_free(). Call once, after all folders.
function(lectavo_check_window_free)
    get_property(_targets GLOBAL PROPERTY LECTAVO_WINDOW_FREE)
    foreach(_target IN LISTS _targets)
        if(NOT TARGET "${_target}")
            message(FATAL_ERROR "${_target} is declared window-free but no such library exists")
        endif()
        get_property(_forbidden GLOBAL PROPERTY "LECTAVO_WINDOW_FREE_FORBIDS_${_target}")
        _lectavo_link_closure("${_target}" _reached)
        foreach(_bad IN LISTS _forbidden)
            if(_bad IN_LIST _reached)
                message(FATAL_ERROR "${_target} is window-free but links ${_bad} (directly or "
                        "through another library); move the code that needs it to a UI library")
            endif()
        endforeach()
    endforeach()
endfunction()
