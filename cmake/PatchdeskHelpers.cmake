# patchdesk_library(NAME SOURCES ... [DEPS ...])
# One static library per subsystem; its folder's parent (src/) is the include root,
# so code includes "platform/ini.h", "shell/log_writer.h" and so on.
function(patchdesk_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# patchdesk_test(NAME LABEL label... SOURCES ... [DEPS ...] [TIMEOUT s] [ENV k=v ...])
# A GoogleTest program registered as one CTest test with its labels: one of unit,
# integration, gui or e2e, plus "concurrency" for tests that also run under the thread
# sanitizer in scripts/test.
function(patchdesk_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABEL;SOURCES;DEPS;ENV" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "patchdesk_test(${name}) needs a LABEL")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "PATCHDESK_SOURCE_DIR=${CMAKE_SOURCE_DIR};PATCHDESK_BINARY_DIR=${CMAKE_BINARY_DIR};${ARG_ENV}")
endfunction()
