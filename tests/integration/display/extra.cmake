# The tests shape their own X server's monitors and properties through Xlib and RandR.
find_package(X11 REQUIRED)
target_link_libraries(${target} PRIVATE X11::X11 X11::Xrandr X11::Xtst)
