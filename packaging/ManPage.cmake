# Manual pages made at build time by help_to_man.py from each program's own
# --help output, so a page's usage, options and exit status are always the
# program's. The rest of a page comes from a sections file (man/).
if(NOT THALASSOR_MANPAGES)
  return()
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(THALASSOR_HELP_TO_MAN ${CMAKE_CURRENT_LIST_DIR}/help_to_man.py)

# thalassor_man_page(TARGET SECTION COMPONENT C SECTIONS FILE...) writes
# man/TARGET.SECTION in the build tree and installs it with component C.
function(thalassor_man_page target section)
  cmake_parse_arguments(PARSE_ARGV 2 page "" "COMPONENT" "SECTIONS")
  set(out ${CMAKE_BINARY_DIR}/man/${target}.${section})
  set(include_options)
  foreach(file IN LISTS page_SECTIONS)
    list(APPEND include_options --include ${file})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND Python3::Interpreter ${THALASSOR_HELP_TO_MAN}
            --section ${section} --version ${PROJECT_VERSION} --page ${target} ${include_options}
            --output ${out} $<TARGET_FILE:${target}>
    DEPENDS ${target} ${page_SECTIONS} ${THALASSOR_HELP_TO_MAN}
    COMMENT "Writing the manual page ${target}(${section})"
    VERBATIM)
  add_custom_target(${target}-man-page ALL DEPENDS ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
    COMPONENT ${page_COMPONENT})
endfunction()
