# The Windows build (mingw-w64 cross-build, preset "windows"): the core, the Win32 adapters,
# the core's unit tests and vantrel.exe, all linked statically so that only Windows' own DLLs
# are needed. The tests run under wine64 (tests/windows/wine-run).
#
# Left out here, for want of mingw builds of their libraries on Debian: the web client (wslay,
# http-parser, nettle, libqrencode) and the Qt window. docs/windows.md says how they are built.

set(VANTREL_WINDOWS_LEFT_OUT
  web/HttpRequestParser.cpp web/PortConnection.cpp web/QrCode.cpp web/RequestSafety.cpp
  web/WebFiles.cpp web/WebGateway.cpp web/WebSocketSession.cpp)
# With vcpkg's packages (preset windows-vcpkg) the web client is built in: WindowsWebClient.cmake.
option(VANTREL_WINDOWS_WEB_CLIENT "Build the web client into the Windows program (vcpkg's packages)" OFF)
option(VANTREL_WINDOWS_QT_WINDOW "Build the Qt window for Windows (vcpkg's Qt; not ported yet)" OFF)
if(VANTREL_WINDOWS_WEB_CLIENT)
  list(FILTER VANTREL_WINDOWS_LEFT_OUT EXCLUDE REGEX "^web/")
endif()

file(GLOB_RECURSE VANTREL_CORE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/core/*.cpp)
foreach(left ${VANTREL_WINDOWS_LEFT_OUT})
  list(REMOVE_ITEM VANTREL_CORE_SOURCES ${PROJECT_SOURCE_DIR}/src/core/${left})
endforeach()
set(VANTREL_GENERATED ${PROJECT_BINARY_DIR}/src/core/generated)
configure_file(${PROJECT_SOURCE_DIR}/src/core/app/Version.h.in ${VANTREL_GENERATED}/core/app/Version.h @ONLY)
set(VANTREL_SCRIPT ${PROJECT_SOURCE_DIR}/script/SONDREL.lua)
set(VANTREL_SCRIPT_CPP ${VANTREL_GENERATED}/EmbeddedScript.cpp)
add_custom_command(
  OUTPUT ${VANTREL_SCRIPT_CPP}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${VANTREL_SCRIPT} -DOUTPUT=${VANTREL_SCRIPT_CPP}
          -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
  DEPENDS ${VANTREL_SCRIPT} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
  COMMENT "Embedding the export script")

# Static C and C++ runtimes and winpthreads: the program and the tests need no mingw DLL.
add_link_options(-static -static-libgcc -static-libstdc++)
# Windows 10 APIs (GetAdaptersAddresses' fields, SetThreadDescription, BCrypt).
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

add_library(vantrel_core STATIC ${VANTREL_CORE_SOURCES} ${VANTREL_SCRIPT_CPP})
target_include_directories(vantrel_core PUBLIC ${PROJECT_SOURCE_DIR}/src ${VANTREL_GENERATED})
if(VANTREL_WINDOWS_WEB_CLIENT)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsWebClient.cmake)
else()
  target_compile_definitions(vantrel_core PUBLIC VANTREL_NO_WEB_CLIENT)
endif()
if(VANTREL_WINDOWS_QT_WINDOW)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsQtWindow.cmake)
endif()
target_link_libraries(vantrel_core PUBLIC vantrel_options Threads::Threads)
# The release signature and hashes: Debian's static libgcrypt for mingw, as on Linux.
find_library(VANTREL_GCRYPT_LIBRARY libgcrypt.a REQUIRED)
find_library(VANTREL_GPG_ERROR_LIBRARY libgpg-error.a REQUIRED)
target_link_libraries(vantrel_core PUBLIC ${VANTREL_GCRYPT_LIBRARY} ${VANTREL_GPG_ERROR_LIBRARY} ws2_32)

# The reference client's library is free of the OS too (the Windows tests use it as a peer).
file(GLOB VANTREL_CLIENT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/client/*.cpp)
add_library(vantrel_client STATIC ${VANTREL_CLIENT_SOURCES})
target_link_libraries(vantrel_client PUBLIC vantrel_core)

# In-memory fakes, as on Linux.
file(GLOB_RECURSE VANTREL_FAKE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/fake/*.cpp)
add_library(vantrel_fake STATIC ${VANTREL_FAKE_SOURCES})
target_link_libraries(vantrel_fake PUBLIC vantrel_core)

# The Win32 adapters of the core's platform interfaces.
file(GLOB_RECURSE VANTREL_WINDOWS_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/windows/*.cpp)
add_library(vantrel_platform_windows STATIC ${VANTREL_WINDOWS_SOURCES})
target_link_libraries(vantrel_platform_windows PUBLIC vantrel_core
  ws2_32 iphlpapi advapi32 shell32 ole32 uuid user32 bcrypt setupapi winhttp
  gdi32 d3d11 dxgi windowscodecs oleaut32 shcore)

# vantrel.exe: the headless program (the same lines on standard output as on Linux).
add_executable(vantrel ${PROJECT_SOURCE_DIR}/src/main/vantrel_windows.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/qt/HeadlessPrinter.cpp)
target_link_libraries(vantrel PRIVATE vantrel_platform_windows)
set_target_properties(vantrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
include(${CMAKE_CURRENT_LIST_DIR}/Installer.cmake)

if(NOT VANTREL_BUILD_TESTS)
  return()
endif()

# GoogleTest from Debian's source package, built with the cross compiler.
set(VANTREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian package googletest)")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VANTREL_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

enable_testing()
set(VANTREL_WINE_RUN ${PROJECT_SOURCE_DIR}/tests/windows/wine-run)
set(VANTREL_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)
# Paths the tests are given, as Windows sees the Linux file system (drive Z:).
set(VANTREL_WINDOWS_TEST_DEFINITIONS
  VANTREL_TESTDATA="Z:${VANTREL_TESTDATA}" VANTREL_SOURCE_DIR="Z:${PROJECT_SOURCE_DIR}"
  VANTREL_BINARY_DIR="Z:${PROJECT_BINARY_DIR}")

# The prefix is made once per build tree and kept; its wineserver is ended after the tests.
add_test(NAME Wine.MakePrefix COMMAND ${VANTREL_WINE_RUN} create)
add_test(NAME Wine.EndServer COMMAND ${VANTREL_WINE_RUN} end)
set_tests_properties(Wine.MakePrefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300
  ENVIRONMENT VANTREL_WINEPREFIX=${VANTREL_WINEPREFIX})
set_tests_properties(Wine.EndServer PROPERTIES FIXTURES_CLEANUP wine
  ENVIRONMENT VANTREL_WINEPREFIX=${VANTREL_WINEPREFIX})

add_library(vantrel_test_support STATIC ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp)
target_include_directories(vantrel_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(vantrel_test_support PUBLIC ${VANTREL_WINDOWS_TEST_DEFINITIONS})
target_link_libraries(vantrel_test_support PUBLIC vantrel_core vantrel_client vantrel_fake vantrel_platform_windows
  GTest::gtest GTest::gmock)

# vantrel_add_wine_test(<name> <sources>...): one test program, run under Wine as one test.
function(vantrel_add_wine_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vantrel_test_support GTest::gtest_main)
  add_test(NAME Windows.${name} COMMAND ${VANTREL_WINE_RUN} $<TARGET_FILE:${name}>)
  set_tests_properties(Windows.${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600 LABELS windows
    ENVIRONMENT VANTREL_WINEPREFIX=${VANTREL_WINEPREFIX})
endfunction()

# The core's unit tests, one program per folder as on Linux. Left out: the tests of Linux's own
# adapters and of the parts that are not built here (above).
set(VANTREL_WINDOWS_UNIT_LEFT_OUT
  diag/TableExportTest.cpp sim/LauncherLayoutsTest.cpp)
file(GLOB VANTREL_UNIT_DIRS LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/tests/unit/*)
foreach(dir ${VANTREL_UNIT_DIRS})
  get_filename_component(folder ${dir} NAME)
  if(NOT IS_DIRECTORY ${dir} OR folder STREQUAL "platform" OR (folder STREQUAL "web" AND NOT VANTREL_WINDOWS_WEB_CLIENT))
    continue()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(left ${VANTREL_WINDOWS_UNIT_LEFT_OUT})
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/tests/unit/${left})
  endforeach()
  if(sources)
    vantrel_add_wine_test(test_unit_${folder} ${sources})
  endif()
endforeach()
vantrel_add_wine_test(test_unit_platform
  ${PROJECT_SOURCE_DIR}/tests/unit/platform/VirtualSchedulerTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/unit/platform/SerialPortListTest.cpp)

# The Win32 adapters against Wine's registry, processes, sockets and windows.
add_executable(vantrel-standin ${PROJECT_SOURCE_DIR}/tests/windows/StandInProgram.c)
vantrel_add_wine_test(test_windows_adapters ${PROJECT_SOURCE_DIR}/tests/windows/WindowsAdaptersTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/windows/WinsockSocketsTest.cpp ${PROJECT_SOURCE_DIR}/tests/windows/NotifyIconTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/windows/WindowsFolderWatchTest.cpp)
target_compile_definitions(test_windows_adapters PRIVATE
  VANTREL_STANDIN_PROGRAM="Z:$<TARGET_FILE:vantrel-standin>")
add_dependencies(test_windows_adapters vantrel-standin)

# The update check's WinHTTP transport against a loopback server in the test process, and
# vantrel.exe replacing itself through its updater copy with a stand-in release.
add_executable(vantrel-new-release ${PROJECT_SOURCE_DIR}/tests/windows/NewReleaseStandIn.c)
vantrel_add_wine_test(test_windows_update ${PROJECT_SOURCE_DIR}/tests/windows/WinHttpUpdateTransportTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/windows/LoopbackHttpServerWinsock.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/LoopbackHttpReplies.cpp)
target_compile_definitions(test_windows_update PRIVATE VANTREL_PROGRAM="Z:$<TARGET_FILE:vantrel>"
  VANTREL_NEW_RELEASE="Z:$<TARGET_FILE:vantrel-new-release>")
add_dependencies(test_windows_update vantrel vantrel-new-release)

# Windows' firewall through INetFwPolicy2, each rule read back (Wine's keeps none).
vantrel_add_wine_test(test_windows_firewall ${PROJECT_SOURCE_DIR}/tests/windows/NetFwFirewallTest.cpp)

# Falcon BMS read directly and its keystrokes sent: a stand-in "Falcon BMS.exe" publishing the
# named shared memory, and a window that records the keys it gets. The key test owns the
# desktop's foreground while it runs, so tests that put windows up take the same lock.
add_executable(vantrel-falcon-standin ${PROJECT_SOURCE_DIR}/tests/integration/bms/standin/falcon_bms_standin.c)
target_include_directories(vantrel-falcon-standin PRIVATE ${PROJECT_SOURCE_DIR}/src)
set_target_properties(vantrel-falcon-standin PROPERTIES OUTPUT_NAME "Falcon BMS"
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/falcon-standin)
add_executable(vantrel-key-recorder ${PROJECT_SOURCE_DIR}/tests/windows/KeyRecorderWindow.c)
vantrel_add_wine_test(test_windows_falcon ${PROJECT_SOURCE_DIR}/tests/windows/MappedFalconMemoryTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/windows/SendInputKeyInjectorTest.cpp)
target_compile_definitions(test_windows_falcon PRIVATE
  VANTREL_FALCON_STANDIN="Z:$<TARGET_FILE:vantrel-falcon-standin>"
  VANTREL_KEY_RECORDER="Z:$<TARGET_FILE:vantrel-key-recorder>")
add_dependencies(test_windows_falcon vantrel-falcon-standin vantrel-key-recorder)
set_tests_properties(Windows.test_windows_falcon PROPERTIES RESOURCE_LOCK wine-desktop)
# The notification-area icon's tests put windows and menus up on the same desktop.
set_tests_properties(Windows.test_windows_adapters PROPERTIES RESOURCE_LOCK wine-desktop)

# vJoy's feeder library, played by a stand-in of the same name (the driver cannot run under Wine).
add_library(vantrel-vjoy-standin SHARED ${PROJECT_SOURCE_DIR}/tests/windows/VJoyStandIn.c)
set_target_properties(vantrel-vjoy-standin PROPERTIES OUTPUT_NAME vJoyInterface PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/vjoy-standin)
vantrel_add_wine_test(test_windows_vjoy ${PROJECT_SOURCE_DIR}/tests/windows/VJoyJoystickTest.cpp)
target_compile_definitions(test_windows_vjoy PRIVATE VANTREL_VJOY_STANDIN="Z:$<TARGET_FILE:vantrel-vjoy-standin>")
add_dependencies(test_windows_vjoy vantrel-vjoy-standin)
# The screen and the simulator's window: GDI capture of a window another process paints, its
# caption, place and size; WIC's JPEG. The painted window goes on the shared desktop.
add_executable(vantrel-painted-window ${PROJECT_SOURCE_DIR}/tests/windows/PaintedWindow.c)
target_link_libraries(vantrel-painted-window PRIVATE user32 gdi32 shell32)
vantrel_add_wine_test(test_windows_capture ${PROJECT_SOURCE_DIR}/tests/windows/ScreenCaptureTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/windows/WicJpegEncoderTest.cpp)
target_compile_definitions(test_windows_capture PRIVATE
  VANTREL_PAINTED_WINDOW="Z:$<TARGET_FILE:vantrel-painted-window>")
add_dependencies(test_windows_capture vantrel-painted-window)
set_tests_properties(Windows.test_windows_capture PROPERTIES RESOURCE_LOCK wine-desktop)
# What a frame costs (capture and encode), run by hand under Wine or on Windows.
add_executable(bench_windows_frames ${PROJECT_SOURCE_DIR}/bench/windows/WindowsFrameBench.cpp)
target_link_libraries(bench_windows_frames PRIVATE vantrel_platform_windows)

# The installer: install, run, uninstall in a Wine prefix of its own (the program it starts must
# not meet the other tests' programs, and what it installs stays out of their prefix).
add_test(NAME Windows.Installer COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/installer-test
  ${VANTREL_WINE_RUN} ${VANTREL_SETUP} ${VANTREL_INSTALLED_PROGRAM} ${PROJECT_VERSION})
set_tests_properties(Windows.Installer PROPERTIES TIMEOUT 600 LABELS windows
  ENVIRONMENT VANTREL_WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix-installer)

# The COM port adapters against a pseudo-terminal mapped as a COM port (tests/windows/com-pty
# plays the device).
add_executable(test_windows_serial ${PROJECT_SOURCE_DIR}/tests/windows/CommPortSerialTest.cpp)
target_link_libraries(test_windows_serial PRIVATE vantrel_test_support GTest::gtest_main)
add_test(NAME Windows.test_windows_serial
  COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/com-pty COM42 -- ${VANTREL_WINE_RUN} $<TARGET_FILE:test_windows_serial>)
set_tests_properties(Windows.test_windows_serial PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 LABELS windows
  ENVIRONMENT VANTREL_WINEPREFIX=${VANTREL_WINEPREFIX})

# vantrel.exe end to end under Wine with cockpit-sim, the ICP emulator on a COM port and the
# Linux reference client finding it by discovery. The client is the Linux build's (scripts/test
# builds the preset ci before this one); without it the test is skipped.
set(VANTREL_LINUX_CLIENT ${PROJECT_SOURCE_DIR}/build/ci/src/main/vantrel-client CACHE FILEPATH
  "The Linux reference client the Windows end-to-end test runs")
add_test(NAME Windows.HeadlessEndToEnd
  COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/headless-end-to-end --program $<TARGET_FILE:vantrel>
          --wine-run ${VANTREL_WINE_RUN} --prefix ${VANTREL_WINEPREFIX} --client ${VANTREL_LINUX_CLIENT}
          --source-dir ${PROJECT_SOURCE_DIR} --testdata ${VANTREL_TESTDATA}
          --simulator-standin $<TARGET_FILE:vantrel-standin>)
set_tests_properties(Windows.HeadlessEndToEnd PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 LABELS windows
  SKIP_RETURN_CODE 77)
