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
