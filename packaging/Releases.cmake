# The project's releases, read from its changelog (debian/changelog, which the
# package build needs in any case), so that a version and its date are
# written down once.

# thalassor_appstream_releases(CHANGELOG OUT_VAR): OUT_VAR = the AppStream
# <release> elements, newest first. Fails when the newest entry is not the
# project's version, so the two cannot drift apart.
function(thalassor_appstream_releases changelog out_var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  file(STRINGS ${changelog} lines REGEX "^(thalassor \\(| -- )")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(releases "")
  set(version "")
  set(newest "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^thalassor \\(([^)]+)\\)")
      set(version ${CMAKE_MATCH_1})
      if(newest STREQUAL "")
        set(newest ${version})
      endif()
    elseif(line MATCHES "  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
      set(day ${CMAKE_MATCH_1})
      set(year ${CMAKE_MATCH_3})
      list(FIND months ${CMAKE_MATCH_2} month)
      if(version STREQUAL "" OR month EQUAL -1)
        message(FATAL_ERROR "${changelog}: cannot read the entry ending in '${line}'")
      endif()
      math(EXPR month "${month} + 1")
      if(month LESS 10)
        set(month 0${month})
      endif()
      if(day LESS 10 AND NOT day MATCHES "^0")
        set(day 0${day})
      endif()
      string(APPEND releases
        "    <release version=\"${version}\" date=\"${year}-${month}-${day}\"/>\n")
      set(version "")
    endif()
  endforeach()
  if(NOT newest STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${changelog} starts with version '${newest}', but the project's "
                        "version in CMakeLists.txt is ${PROJECT_VERSION}: a release needs both, "
                        "the version there and an entry here (dch -v VERSION)")
  endif()
  set(${out_var} "${releases}" PARENT_SCOPE)
endfunction()
