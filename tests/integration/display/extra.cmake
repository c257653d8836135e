# The tests shape their own X server's monitors and properties through Xlib and RandR, draw
# into it, and decode the frames the program makes of it.
find_package(X11 REQUIRED)
find_library(TURBOJPEG_LIBRARY NAMES turbojpeg REQUIRED)
target_link_libraries(${target} PRIVATE X11::X11 X11::Xrandr ${TURBOJPEG_LIBRARY})
# The simulator's window and the program itself are run by the window and demo tests.
add_dependencies(${target} vantrel-sim-window vantrel-client)
target_compile_definitions(${target} PRIVATE VANTREL_SIM_WINDOW="$<TARGET_FILE:vantrel-sim-window>"
                                             VANTREL_CLIENT_PROGRAM="$<TARGET_FILE:vantrel-client>")
if(TARGET vantrel)
  add_dependencies(${target} vantrel)
  target_compile_definitions(${target} PRIVATE VANTREL_PROGRAM="$<TARGET_FILE:vantrel>")
endif()
