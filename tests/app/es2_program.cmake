# The desktop program of an ES2 build, over the layer in an X window of its
# own: the fixed-function program's end-to-end groups and recorded sessions
# run on it unchanged (the same keys, menu, console lines and recordings),
# and its frames are compared with that build's headless renderer.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_package(X11 REQUIRED)
add_executable(thalassor_close_window close_window.cpp)
target_link_libraries(thalassor_close_window PRIVATE X11::X11)

set(es2_program_env ${THALASSOR_E2E_ENV}
  "THALASSOR_E2E_PICTURES=${CMAKE_CURRENT_BINARY_DIR}"
  "THALASSOR_RENDER=$<TARGET_FILE:thalassor-render>"
  "THALASSOR_COMPARE=$<TARGET_FILE:thalassor-compare>")

include(${CMAKE_CURRENT_SOURCE_DIR}/program_groups.cmake)
set(es2_program_tests)
foreach(group IN LISTS THALASSOR_E2E_PROGRAM_GROUPS)
  add_test(NAME e2e.es2.${group}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/test_program.py ${group})
  list(APPEND es2_program_tests e2e.es2.${group})
endforeach()
foreach(group RecordedSession KeyCodes PointerCodes QuitPaths RecordingFaults)
  add_test(NAME e2e.es2.${group}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/test_recording.py ${group})
  list(APPEND es2_program_tests e2e.es2.${group})
endforeach()
foreach(group LayerFrames Options)
  add_test(NAME e2e.es2.${group}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/test_program_es2.py ${group})
  list(APPEND es2_program_tests e2e.es2.${group})
endforeach()
set_tests_properties(${es2_program_tests} PROPERTIES
  LABELS e2e TIMEOUT 300 ENVIRONMENT "${es2_program_env}")
