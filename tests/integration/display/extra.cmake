# The tests shape their own X server's monitors and properties through Xlib and RandR.
find_package(X11 REQUIRED)
target_link_libraries(${target} PRIVATE X11::X11 X11::Xrandr)
# The window test runs the built program.
if(TARGET vantrel)
  add_dependencies(${target} vantrel)
  target_compile_definitions(${target} PRIVATE VANTREL_PROGRAM="$<TARGET_FILE:vantrel>")
endif()
