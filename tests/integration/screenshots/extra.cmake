# The screenshot tool is run as a program, over the demo, on the suite's X server.
if(TARGET vantrel-screenshots)
  add_dependencies(${target} vantrel-screenshots)
  target_compile_definitions(${target} PRIVATE VANTREL_SCREENSHOTS_PROGRAM="$<TARGET_FILE:vantrel-screenshots>")
endif()
