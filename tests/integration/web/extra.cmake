# The program itself, for the headless web address test.
if(TARGET vantrel)
  add_dependencies(${target} vantrel)
  target_compile_definitions(${target} PRIVATE VANTREL_PROGRAM="$<TARGET_FILE:vantrel>")
endif()
