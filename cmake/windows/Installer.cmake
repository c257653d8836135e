# vantrel.exe's icon and version resources, and the installer vantrel-setup.exe (makensis, Debian
# package nsis), both part of the preset "windows".

enable_language(RC)
find_program(VANTREL_PYTHON python3 REQUIRED)
find_program(VANTREL_MAKENSIS makensis REQUIRED)

# The program's icon: the artwork's PNG sizes packed into one .ico (Explorer, the notification
# area, the installer).
set(VANTREL_ICON_PNGS)
foreach(size 16 32 48 64 128 256)
  list(APPEND VANTREL_ICON_PNGS ${PROJECT_SOURCE_DIR}/data/icons/vantrel-${size}.png)
endforeach()
set(VANTREL_ICO ${PROJECT_BINARY_DIR}/resources/vantrel.ico)
add_custom_command(OUTPUT ${VANTREL_ICO}
  COMMAND ${VANTREL_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/windows/make-ico.py ${VANTREL_ICO} ${VANTREL_ICON_PNGS}
  DEPENDS ${VANTREL_ICON_PNGS} ${PROJECT_SOURCE_DIR}/cmake/windows/make-ico.py
  COMMENT "Packing the program's icon")
add_custom_target(vantrel_icon DEPENDS ${VANTREL_ICO})

set(VANTREL_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")
configure_file(${PROJECT_SOURCE_DIR}/src/platform/windows/vantrel.rc.in ${PROJECT_BINARY_DIR}/resources/vantrel.rc @ONLY)
# A library of its own: windres takes none of the C++ targets' warning options.
add_library(vantrel_resources OBJECT ${PROJECT_BINARY_DIR}/resources/vantrel.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/resources/vantrel.rc PROPERTIES OBJECT_DEPENDS ${VANTREL_ICO})
add_dependencies(vantrel_resources vantrel_icon)
target_sources(vantrel PRIVATE $<TARGET_OBJECTS:vantrel_resources>)

# The installer, beside vantrel.exe. It carries the program without its debugging information
# (a tenth of the size).
set(VANTREL_INSTALLED_PROGRAM ${PROJECT_BINARY_DIR}/installer/vantrel.exe)
add_custom_command(OUTPUT ${VANTREL_INSTALLED_PROGRAM}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/installer
  COMMAND ${CMAKE_STRIP} --strip-debug -o ${VANTREL_INSTALLED_PROGRAM} $<TARGET_FILE:vantrel>
  DEPENDS vantrel
  COMMENT "Stripping vantrel.exe for the installer")
set(VANTREL_SETUP ${PROJECT_BINARY_DIR}/bin/vantrel-setup.exe)
set(VANTREL_NSI ${PROJECT_SOURCE_DIR}/packaging/windows/vantrel.nsi)
add_custom_command(OUTPUT ${VANTREL_SETUP}
  COMMAND ${VANTREL_MAKENSIS} -V2 -NOCD -INPUTCHARSET UTF8
          -DVERSION=${PROJECT_VERSION} -DPROGRAM=${VANTREL_INSTALLED_PROGRAM} -DICON=${VANTREL_ICO}
          -DOUTFILE=${VANTREL_SETUP} ${VANTREL_NSI}
  DEPENDS ${VANTREL_INSTALLED_PROGRAM} ${VANTREL_NSI} ${VANTREL_ICO}
  COMMENT "Making the installer vantrel-setup.exe")
add_custom_target(vantrel_setup ALL DEPENDS ${VANTREL_SETUP})
