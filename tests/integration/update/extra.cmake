# These tests run the built program, its updater and the release signing tool.
if(TARGET vantrel)
  add_dependencies(${target} vantrel vantrel-updater)
  target_compile_definitions(${target} PRIVATE VANTREL_PROGRAM="$<TARGET_FILE:vantrel>"
                                               VANTREL_UPDATER="$<TARGET_FILE:vantrel-updater>")
  # Defined later, with the window tests.
  add_dependencies(${target} ui_update_handoff_driver)
  target_compile_definitions(${target} PRIVATE
    VANTREL_DIALOG_DRIVER="$<TARGET_FILE:ui_update_handoff_driver>")
endif()
add_dependencies(${target} vantrel-sign-release)
target_compile_definitions(${target} PRIVATE VANTREL_SIGN_RELEASE="$<TARGET_FILE:vantrel-sign-release>")
