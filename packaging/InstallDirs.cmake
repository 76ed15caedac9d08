# Where the installed command, the program behind it and its texture files
# go, relative to the install prefix (or absolute). A Debian package sets
# games, lib/games/thalassor and share/games/thalassor. Included from the top
# so that the program, the tools and the packaging files all see them.
set(THALASSOR_INSTALL_PROGRAMDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
  "Directory the command that starts the program is installed to")
set(THALASSOR_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/thalassor CACHE STRING
  "Directory the program itself is installed to")
set(THALASSOR_INSTALL_TEXTUREDIR ${CMAKE_INSTALL_DATADIR}/thalassor CACHE STRING
  "Directory the program's two texture files are installed to")
# The screensaver goes where xscreensaver looks for its hacks, under the
# hack's name, with its description beside the others'.
set(THALASSOR_INSTALL_SAVERDIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver CACHE STRING
  "Directory the screensaver is installed to, as xscreensaver's hacks are")
set(THALASSOR_INSTALL_SAVERCONFIGDIR ${CMAKE_INSTALL_DATADIR}/xscreensaver/config CACHE STRING
  "Directory of xscreensaver's hack descriptions, for the screensaver's")
set(THALASSOR_INSTALL_SAVERENTRYDIR ${CMAKE_INSTALL_DATADIR}/applications/screensavers CACHE STRING
  "Directory of the desktop entries through which screensavers find their hacks")
# installed_*: the prefix left to install time (the desktop entry and the
# command); configured_*: the prefix as configured (the manual page and the
# render tool's texture fallback).
foreach(dir PROGRAMDIR LIBEXECDIR TEXTUREDIR SAVERDIR)
  if(IS_ABSOLUTE "${THALASSOR_INSTALL_${dir}}")
    set(installed_${dir} "${THALASSOR_INSTALL_${dir}}")
    set(configured_${dir} "${THALASSOR_INSTALL_${dir}}")
  else()
    set(installed_${dir} "\${CMAKE_INSTALL_PREFIX}/${THALASSOR_INSTALL_${dir}}")
    set(configured_${dir} "${CMAKE_INSTALL_PREFIX}/${THALASSOR_INSTALL_${dir}}")
  endif()
endforeach()
set(THALASSOR_INSTALLED_TEXTURES "${configured_TEXTUREDIR}")

# The sizes the desktop icon is installed at (packaging/CMakeLists.txt).
set(THALASSOR_ICON_SIZES 16 32 48 64 128 256)

# Every directory an install puts files in: each THALASSOR_INSTALL_*DIR above,
# and the shared ones below. Before anything of a component is installed,
# the install notes which of them are missing, and at its end
# (thalassor_install_record_end, called after the last install rule)
# records which of those it made, for the uninstall target. Every component
# an install rule names must be in THALASSOR_INSTALL_COMPONENTS, and
# thalassor_install_record_end stops the configure when one is not.
get_cmake_property(variables VARIABLES)
list(FILTER variables INCLUDE REGEX "^THALASSOR_INSTALL_[A-Z0-9]*DIR$")
set(install_dirs)
foreach(variable IN LISTS variables)
  list(APPEND install_dirs ${${variable}})
endforeach()
list(APPEND install_dirs ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR}/applications
  ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_MANDIR}/man6)
foreach(size IN LISTS THALASSOR_ICON_SIZES)
  list(APPEND install_dirs ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
list(REMOVE_DUPLICATES install_dirs)
set(THALASSOR_INSTALL_COMPONENTS program tools screensaver)
set(THALASSOR_INSTALL_RECORD "${CMAKE_BINARY_DIR}/install_made_dirs.txt")
foreach(component IN LISTS THALASSOR_INSTALL_COMPONENTS)
  install(CODE "
    include(\"${CMAKE_CURRENT_LIST_DIR}/InstallRecord.cmake\")
    thalassor_note_missing_dirs(\"${install_dirs}\")
    " COMPONENT ${component})
endforeach()
macro(thalassor_install_record_end)
  # A component whose folders the record does not follow would leave them
  # behind on uninstall.
  get_cmake_property(used_components COMPONENTS)
  foreach(component IN LISTS used_components)
    if(NOT component IN_LIST THALASSOR_INSTALL_COMPONENTS)
      message(FATAL_ERROR "Install component '${component}' is not in THALASSOR_INSTALL_COMPONENTS "
                          "(packaging/InstallDirs.cmake): the uninstall would not know its folders")
    endif()
  endforeach()
  foreach(component IN LISTS THALASSOR_INSTALL_COMPONENTS)
    install(CODE "thalassor_record_made_dirs(\"${THALASSOR_INSTALL_RECORD}\")"
      COMPONENT ${component})
  endforeach()
endmacro()
