# These tests run the built program, its updater and the release signing tool.
if(TARGET vantrel)
  add_dependencies(${target} vantrel vantrel-updater)
  target_compile_definitions(${target} PRIVATE VANTREL_PROGRAM="$<TARGET_FILE:vantrel>"
                                               VANTREL_UPDATER="$<TARGET_FILE:vantrel-updater>")
endif()
add_dependencies(${target} vantrel-sign-release)
target_compile_definitions(${target} PRIVATE VANTREL_SIGN_RELEASE="$<TARGET_FILE:vantrel-sign-release>")
