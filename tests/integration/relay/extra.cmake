# The reference client is run as a program by these tests, and against the real program when it
# is built.
add_dependencies(${target} vantrel-client)
target_compile_definitions(${target} PRIVATE VANTREL_CLIENT_PROGRAM="$<TARGET_FILE:vantrel-client>")
if(TARGET vantrel)
  add_dependencies(${target} vantrel)
  target_compile_definitions(${target} PRIVATE VANTREL_PROGRAM="$<TARGET_FILE:vantrel>")
endif()
# Tests that put clients and servers into a network namespace of their own.
target_sources(${target} PRIVATE ${dir}/../services/NetnsThread.cpp)
