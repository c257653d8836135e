# Small Windows programs (the Falcon BMS bridge and its test stand-in) are built with the
# mingw-w64 cross compiler when it is installed; without it they are left out with a notice.
find_program(VANTREL_MINGW_CC x86_64-w64-mingw32-gcc)
if(NOT VANTREL_MINGW_CC)
  message(STATUS "x86_64-w64-mingw32-gcc not found: the Windows programs are not built")
endif()

# vantrel_add_windows_program(<target> OUTPUT <file.exe> SOURCES <c files>...)
function(vantrel_add_windows_program target)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES" ${ARGN})
  if(NOT VANTREL_MINGW_CC)
    return()
  endif()
  get_filename_component(dir ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${VANTREL_MINGW_CC} -std=c11 -O2 -Wall -Wextra -Werror -static-libgcc -s
            -I${PROJECT_SOURCE_DIR}/src -o ${ARG_OUTPUT} ${ARG_SOURCES}
    DEPENDS ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/src/core/protocol/BmsBridgeFormat.h
    COMMENT "Building Windows program ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()
