# Removes the files an install put in, as its manifest in the build folder
# lists them (install_manifest.txt, or install_manifest_COMPONENT.txt for a
# `cmake --install --component`), each manifest with them. Then a directory
# named thalassor that held some of them (the data directory) goes too when
# it is left empty; the shared ones (bin, share/man/man1, ...) stay, since
# other software uses them.
#   [DESTDIR=STAGE] cmake -DTHALASSOR_BUILD_DIR=BUILD -P packaging/Uninstall.cmake
if(NOT THALASSOR_BUILD_DIR)
  message(FATAL_ERROR "Uninstall.cmake: THALASSOR_BUILD_DIR is not set")
endif()
file(GLOB manifests "${THALASSOR_BUILD_DIR}/install_manifest*.txt")
if(NOT manifests)
  message(FATAL_ERROR "Nothing to uninstall: no install_manifest*.txt in ${THALASSOR_BUILD_DIR} "
                      "(the manifest is written by an install from this build folder)")
endif()
set(own_dirs)
foreach(manifest IN LISTS manifests)
  file(STRINGS "${manifest}" files)
  foreach(file IN LISTS files)
    # The manifest names the final paths; a staged install (DESTDIR) is
    # removed with the same DESTDIR.
    set(file "$ENV{DESTDIR}${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      if(IS_DIRECTORY "${file}" AND NOT IS_SYMLINK "${file}")
        message(FATAL_ERROR "Uninstall: ${file} is a directory; the manifest lists files")
      endif()
      message(STATUS "Removing ${file}")
      file(REMOVE "${file}")
      if(IS_SYMLINK "${file}" OR EXISTS "${file}")
        message(FATAL_ERROR "Uninstall: cannot remove ${file}")
      endif()
    else()
      message(STATUS "Already gone: ${file}")
    endif()
    # The project's data directory (share/thalassor, or a Debian-style
    # share/games/thalassor).
    get_filename_component(dir "${file}" DIRECTORY)
    get_filename_component(name "${dir}" NAME)
    if(name STREQUAL "thalassor")
      list(APPEND own_dirs "${dir}")
    endif()
  endforeach()
  file(REMOVE "${manifest}")
endforeach()
if(own_dirs)
  list(REMOVE_DUPLICATES own_dirs)
endif()
foreach(dir IN LISTS own_dirs)
  file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    message(STATUS "Removing the empty directory ${dir}")
    file(REMOVE_RECURSE "${dir}")
  endif()
endforeach()
