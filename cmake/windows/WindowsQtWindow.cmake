# The Qt window in the Windows build (VANTREL_WINDOWS_QT_WINDOW, off by default): Qt 6 Widgets from
# vcpkg (vcpkg.json's feature "qt-window"). Qt is found here; the window itself cannot be built
# for Windows yet, because these sources of the window and of its session still use the Linux
# adapters (docs/windows.md): they are named so that the stop says what is left.
find_package(Qt6 COMPONENTS Core Network Widgets)
if(NOT Qt6_FOUND)
  message(FATAL_ERROR
    "The Qt window of the Windows build needs Qt 6 (Core, Network, Widgets) built for this target: "
    "vcpkg's qtbase, the feature qt-window of vcpkg.json (preset windows-vcpkg with "
    "VCPKG_MANIFEST_FEATURES=qt-window). Leave VANTREL_WINDOWS_QT_WINDOW off for the program with its "
    "notification-area icon.")
endif()
set(VANTREL_QT_WINDOW_LINUX_ONLY)
file(GLOB VANTREL_QT_WINDOW_SOURCES ${PROJECT_SOURCE_DIR}/src/ui/*.cpp ${PROJECT_SOURCE_DIR}/src/platform/qt/*.cpp)
foreach(source ${VANTREL_QT_WINDOW_SOURCES})
  file(STRINGS ${source} linux_includes REGEX "#include \"platform/linux/")
  if(linux_includes)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    list(APPEND VANTREL_QT_WINDOW_LINUX_ONLY ${relative})
  endif()
endforeach()
if(VANTREL_QT_WINDOW_LINUX_ONLY)
  list(JOIN VANTREL_QT_WINDOW_LINUX_ONLY ", " linux_only)
  message(FATAL_ERROR
    "Qt ${Qt6_VERSION} was found, but the Qt window is not ported to Windows yet: ${linux_only} "
    "include Linux adapters (platform/linux) that have no Windows counterpart in the window's "
    "session yet. Leave VANTREL_WINDOWS_QT_WINDOW off.")
endif()
# Never a build that claims a window it does not make.
message(FATAL_ERROR "The Windows targets of the Qt window are still to be written here (docs/windows.md).")
