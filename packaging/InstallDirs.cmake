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
