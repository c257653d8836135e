# The reference client is run as a program by these tests.
add_dependencies(${target} vantrel-client)
target_compile_definitions(${target} PRIVATE VANTREL_CLIENT_PROGRAM="$<TARGET_FILE:vantrel-client>")
