# The firewall test runs the built program.
if(TARGET vantrel)
  add_dependencies(${target} vantrel)
  target_compile_definitions(${target} PRIVATE VANTREL_PROGRAM="$<TARGET_FILE:vantrel>")
endif()
# firewalld's stand-in serves its interface with sd-bus.
target_link_libraries(${target} PRIVATE PkgConfig::LIBSYSTEMD)
