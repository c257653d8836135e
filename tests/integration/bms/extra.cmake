# The stand-in simulator and the bridge are Windows programs; the test runs them under wine.
include(${PROJECT_SOURCE_DIR}/cmake/WindowsProgram.cmake)
set(standin "${CMAKE_CURRENT_BINARY_DIR}/bms-standin/Falcon BMS.exe")
vantrel_add_windows_program(falcon-bms-standin OUTPUT ${standin} SOURCES ${dir}/standin/falcon_bms_standin.c)
if(TARGET falcon-bms-standin AND TARGET vantrel-bms-bridge)
  add_dependencies(${target} falcon-bms-standin vantrel-bms-bridge)
  target_compile_definitions(${target} PRIVATE VANTREL_FALCON_STANDIN="${standin}"
                                               VANTREL_BMS_BRIDGE="${VANTREL_BMS_BRIDGE_EXE}")
endif()
