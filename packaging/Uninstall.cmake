# Removes the files an install put in, as its manifest in the build folder
# lists them (install_manifest.txt, or install_manifest_COMPONENT.txt for a
# `cmake --install --component`), each manifest with them. Then the
# directories the install made (install_made_dirs.txt) go too when they are
# left empty, and so does a directory named thalassor that held some of the
# files (the data directory, for a manifest older than that record); a
# directory that was there before the install stays, since other software
# may use it.
#   [DESTDIR=STAGE] cmake -DTHALASSOR_BUILD_DIR=BUILD -P packaging/Uninstall.cmake
if(NOT THALASSOR_BUILD_DIR)
  message(FATAL_ERROR "Uninstall.cmake: THALASSOR_BUILD_DIR is not set")
endif()
file(GLOB manifests "${THALASSOR_BUILD_DIR}/install_manifest*.txt")
if(NOT manifests)
  message(FATAL_ERROR "Nothing to uninstall: no install_manifest*.txt in ${THALASSOR_BUILD_DIR} "
                      "(the manifest is written by an install from this build folder)")
endif()
# rm says why a file cannot be removed (file(REMOVE) does not).
find_program(THALASSOR_RM rm)
function(remove_file file)
  if(THALASSOR_RM)
    execute_process(COMMAND "${THALASSOR_RM}" -f -- "${file}" RESULT_VARIABLE failed
                    ERROR_VARIABLE why)
  else()
    file(REMOVE "${file}")
  endif()
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    # "rm: cannot remove 'FILE': Permission denied": the reason is the last part.
    string(STRIP "${why}" why)
    string(REGEX REPLACE "^.*: " "" why "${why}")
    if(why STREQUAL "")
      set(why "it is still there")
    endif()
    get_filename_component(dir "${file}" DIRECTORY)
    message(FATAL_ERROR "Uninstall: cannot remove ${file}: ${why}. Run the uninstall as a user "
                        "who may change ${dir} (for a system prefix: sudo cmake --build "
                        "${THALASSOR_BUILD_DIR} --target uninstall).")
  endif()
endfunction()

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
      remove_file("${file}")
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
set(record "${THALASSOR_BUILD_DIR}/install_made_dirs.txt")
if(EXISTS "${record}")
  file(STRINGS "${record}" made)
  foreach(dir IN LISTS made)
    list(APPEND own_dirs "$ENV{DESTDIR}${dir}")
  endforeach()
endif()
if(own_dirs)
  list(REMOVE_DUPLICATES own_dirs)
endif()
# A child sorts after its parent: in reverse order a parent comes once its
# children are gone.
list(SORT own_dirs ORDER DESCENDING)
foreach(dir IN LISTS own_dirs)
  file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}" AND NOT left)
    message(STATUS "Removing the empty directory ${dir}")
    file(REMOVE_RECURSE "${dir}")
  endif()
endforeach()
file(REMOVE "${record}")
