# Installs the build into a temporary prefix and runs the installed program; everything that
# `cmake --install` copies must be built first.
target_compile_definitions(${target} PRIVATE VANTREL_CMAKE_COMMAND="${CMAKE_COMMAND}"
                                             VANTREL_VERSION="${PROJECT_VERSION}")
if(TARGET vantrel)
  add_dependencies(${target} vantrel vantrel-updater vantrel-client vantrel-sim-window)
  target_compile_definitions(${target} PRIVATE VANTREL_PROGRAM="$<TARGET_FILE:vantrel>")
endif()
if(TARGET vantrel-bms-bridge)
  add_dependencies(${target} vantrel-bms-bridge)
  target_compile_definitions(${target} PRIVATE VANTREL_BRIDGE_BUILT=1)
endif()
# The generated files it installs.
add_dependencies(${target} vantrel_udev_rule vantrel_changelog)
