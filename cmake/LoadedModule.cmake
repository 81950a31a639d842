# Modules the programs load the first time a part of the program is used
# (components/base/LoadedModule.h): each is built as NAME.so beside the programs, keeps the
# symbols of the static libraries it holds to itself, and is installed with the window program.
# The programs and the tests are built after every module, so that each finds them beside it.
function(lectavo_loaded_module target)
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so"
                          LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--as-needed
                        -Wl,--no-undefined)
    set_property(GLOBAL APPEND PROPERTY LECTAVO_LOADED_MODULES ${target})
endfunction()

# An interface library `name` that gives a program `loader` (which loads the part from its
# module) when the program sets the target property LECTAVO_LOADS_MODULES (the window program),
# and `direct` (the part linked in) to every other program and to the tests.
function(lectavo_loaded_or_linked name loader direct)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE
        $<IF:$<BOOL:$<TARGET_PROPERTY:LECTAVO_LOADS_MODULES>>,${loader},${direct}>)
endfunction()
