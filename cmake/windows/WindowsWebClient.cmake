# The web client in the Windows build (VANTREL_WINDOWS_WEB_CLIENT; the preset windows-vcpkg turns it
# on): the core's web/ sources, the page's files inside the program as on Linux, and the libraries
# they use, which Debian has no mingw-w64 build of: vcpkg.json lists them (docs/windows.md).
# Included by WindowsBuild.cmake once vantrel_core exists.

# Each library: the vcpkg port it comes from, a header, the library's names.
set(VANTREL_WEB_LIBRARIES
  "wslay|wslay/wslay.h|wslay,wslay_static"
  "http-parser|http_parser.h|http_parser"
  "nettle|nettle/sha1.h|nettle"
  "libqrencode|qrencode.h|qrencode,qrencoded"
  "zlib|zlib.h|z,zlib,zlibstatic")
set(missing)
set(found_libraries)
set(found_includes)
foreach(entry ${VANTREL_WEB_LIBRARIES})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 port)
  list(GET fields 1 header)
  list(GET fields 2 names)
  string(REPLACE "," ";" names "${names}")
  string(MAKE_C_IDENTIFIER "${port}" id)
  string(TOUPPER "${id}" id)
  find_path(VANTREL_${id}_INCLUDE_DIR ${header})
  find_library(VANTREL_${id}_LIBRARY NAMES ${names})
  if(NOT VANTREL_${id}_INCLUDE_DIR OR NOT VANTREL_${id}_LIBRARY)
    list(APPEND missing ${port})
  else()
    list(APPEND found_libraries ${VANTREL_${id}_LIBRARY})
    list(APPEND found_includes ${VANTREL_${id}_INCLUDE_DIR})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing_text)
  message(FATAL_ERROR
    "The web client of the Windows build needs libraries not found for this target: ${missing_text}. "
    "They are vcpkg ports (vcpkg.json): configure with the preset windows-vcpkg and VCPKG_ROOT set, "
    "or leave VANTREL_WINDOWS_WEB_CLIENT off (the preset windows), where the client port serves the "
    "companion apps only.")
endif()

set(VANTREL_WEB_FILES_CPP ${VANTREL_GENERATED}/EmbeddedWebFiles.cpp)
file(GLOB_RECURSE VANTREL_WEB_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*)
add_custom_command(
  OUTPUT ${VANTREL_WEB_FILES_CPP}
  COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${PROJECT_SOURCE_DIR}/web -DICON=${PROJECT_SOURCE_DIR}/data/icons/vantrel.svg
          -DOUTPUT=${VANTREL_WEB_FILES_CPP} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedWebFiles.cmake
  DEPENDS ${VANTREL_WEB_FILES} ${PROJECT_SOURCE_DIR}/data/icons/vantrel.svg ${PROJECT_SOURCE_DIR}/cmake/EmbedWebFiles.cmake
  COMMENT "Embedding the web client")
target_sources(vantrel_core PRIVATE ${VANTREL_WEB_FILES_CPP})
list(REMOVE_DUPLICATES found_includes)
target_include_directories(vantrel_core PRIVATE ${found_includes})
target_link_libraries(vantrel_core PRIVATE ${found_libraries})
