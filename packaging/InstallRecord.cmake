# Which directories an install made, so that the uninstall can take away
# those it leaves empty and never one that was there before. Included by the
# install scripts (cmake_install.cmake) at install time:
#   thalassor_note_missing_dirs(DIRS)  before anything is installed: which of
#       DIRS (absolute, or under CMAKE_INSTALL_PREFIX) and their parents do
#       not exist yet, in THALASSOR_MISSING_DIRS
#   thalassor_record_made_dirs(FILE)   after everything is: those of them that
#       exist now, added to FILE (the final paths, as the manifest has them);
#       a file installed into a directory DIRS does not hold stops the
#       install, since the uninstall would leave that directory behind
# The first install of several (one component, then another) made what the
# record already holds, so the record grows and is only read by uninstall.

function(thalassor_note_missing_dirs dirs)
  set(missing "${THALASSOR_MISSING_DIRS}")
  set(known)
  foreach(dir IN LISTS dirs)
    if(NOT IS_ABSOLUTE "${dir}")
      set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
    endif()
    list(APPEND known "${dir}")
    # Up to the first one there: its parents are there too.
    while(NOT dir STREQUAL "/" AND NOT dir STREQUAL "" AND NOT IS_DIRECTORY "$ENV{DESTDIR}${dir}")
      list(APPEND missing "${dir}")
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES missing)
  set(THALASSOR_MISSING_DIRS "${missing}" PARENT_SCOPE)
  set(THALASSOR_KNOWN_DIRS "${known}" PARENT_SCOPE)
endfunction()

function(thalassor_record_made_dirs record)
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    get_filename_component(dir "${file}" DIRECTORY)
    # list(FIND): the install script runs without the project's policies.
    list(FIND THALASSOR_KNOWN_DIRS "${dir}" known)
    if(known EQUAL -1)
      message(FATAL_ERROR "Installed ${file} into ${dir}, which no install folder of "
                          "packaging/InstallDirs.cmake names: the uninstall would not know it")
    endif()
  endforeach()
  set(made)
  if(EXISTS "${record}")
    file(STRINGS "${record}" made)
  endif()
  foreach(dir IN LISTS THALASSOR_MISSING_DIRS)
    if(IS_DIRECTORY "$ENV{DESTDIR}${dir}")
      list(APPEND made "${dir}")
    endif()
  endforeach()
  if(made)
    list(REMOVE_DUPLICATES made)
    list(SORT made)
    string(REPLACE ";" "\n" text "${made}")
    file(WRITE "${record}" "${text}\n")
  endif()
endfunction()
