# Helpers that give every subsystem the same shape.
#
# grandisor_library(NAME <target> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
#   A static library whose public headers live in <dir>/include.
# grandisor_test(NAME <target> LABEL <subsystem> SOURCES ... [LIBS ...] [ENVIRONMENT ...])
#   A GoogleTest executable whose cases are registered with CTest one by one,
#   labelled by subsystem. Tests run with QT_QPA_PLATFORM=offscreen plus ENVIRONMENT
#   (VAR=value entries), and see GRANDISOR_SOURCE_DIR / GRANDISOR_BINARY_DIR as macros.
# grandisor_benchmark(NAME <target> SOURCES ... [LIBS ...])
#   A Google Benchmark executable (built, not run by CTest).

function(grandisor_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
  target_link_libraries(${A_NAME} PUBLIC ${A_PUBLIC_LIBS} PRIVATE grandisor_warnings ${A_PRIVATE_LIBS})
endfunction()

function(grandisor_test)
  if(NOT GRANDISOR_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE grandisor_warnings GTest::gtest GTest::gmock GTest::gtest_main ${A_LIBS})
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_compile_definitions(${A_NAME} PRIVATE
    GRANDISOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" GRANDISOR_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # gtest_discover_tests cannot carry a list-valued ENVIRONMENT to the tests it discovers,
  # so discovery and every test run start through env(1) with the test environment.
  set(environment "QT_QPA_PLATFORM=offscreen" ${A_ENVIRONMENT})
  if(GRANDISOR_SANITIZE)
    list(APPEND environment "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp")
  endif()
  if(GRANDISOR_TSAN)
    list(APPEND environment "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:second_deadlock_stack=1")
  endif()
  set_target_properties(${A_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${environment}")
  gtest_discover_tests(${A_NAME}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES LABELS "${A_LABEL}" TIMEOUT ${A_TIMEOUT})
endfunction()

function(grandisor_benchmark)
  if(NOT GRANDISOR_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE grandisor_warnings benchmark::benchmark ${A_LIBS})
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()
