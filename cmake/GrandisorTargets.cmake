# Helpers that give every subsystem the same shape.
#
# grandisor_library(NAME <target> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
#   A static library whose public headers live in <dir>/include.
# grandisor_test(NAME <target> LABEL <subsystem> SOURCES ... [LIBS ...] [ENVIRONMENT ...] [XVFB])
#   A GoogleTest executable whose cases are registered with CTest one by one,
#   labelled by subsystem. Tests run with QT_QPA_PLATFORM=offscreen, GRANDISOR_TEST_ENVIRONMENT
#   and ENVIRONMENT (VAR=value entries), and see GRANDISOR_SOURCE_DIR / GRANDISOR_BINARY_DIR
#   as macros. A test of the executable added with add_test (COMMAND <target>) starts the same way.
#   With XVFB each test runs on a display of its own (xvfb-run, a 2560 x 1440 x 24 screen,
#   Mesa's OpenGL) through Qt's xcb platform; without Xvfb the tests fail. XVFB_SCREEN
#   <width>x<height>x<depth> does the same on a screen of that size.
# grandisor_benchmark(NAME <target> SOURCES ... [LIBS ...])
#   A Google Benchmark executable (built, not run by CTest).
# GRANDISOR_TEST_ENVIRONMENT
#   The VAR=value entries of every test's environment; a test of another program added with
#   add_test takes them as its ENVIRONMENT property.
# grandisor_needs_onnxruntime(<test target>)
#   The test runs ONNX Runtime: it builds after the runtime is copied beside the programs and
#   sees app/nn/tests/RuntimeRequirement.h, whose REQUIRE_ONNXRUNTIME() fails the test when
#   the runtime is missing and GRANDISOR_REQUIRE_ONNXRUNTIME is on, and skips it otherwise.

option(GRANDISOR_REQUIRE_ONNXRUNTIME "Tests that need ONNX Runtime fail, not skip, when it is missing" OFF)

# What the environment of every test holds, whichever way it starts. A session bus address
# that nothing answers at: without one, Qt's accessibility asks libdbus for the session bus,
# which on an X display forks and execs dbus-launch behind the test's back (under a sanitizer
# the child can stop for good in the allocator's lock that another thread held at the fork),
# and would reach the bus of the desktop the tests run from.
set(GRANDISOR_TEST_ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null")

# For tests on an X screen that draw no OpenGL: Qt then loads no GL integration, and with it no
# Mesa driver. The driver records the processor's cache layout once (on AMD's processors, in a
# block of its own); a test that closes its display unloads the driver, and the leak check of
# the sanitizer builds then finds that block with no library left to name it by.
set(GRANDISOR_TEST_WITHOUT_OPENGL "QT_XCB_GL_INTEGRATION=none")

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
  cmake_parse_arguments(A "XVFB" "NAME;LABEL;TIMEOUT;XVFB_SCREEN" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(GRANDISOR_TSAN)
    # ThreadSanitizer runs our code five to fifteen times slower; the network enlargements
    # of the engine's tests outgrow the default there, correct as they are.
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 4")
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE grandisor_warnings GTest::gtest GTest::gmock GTest::gtest_main ${A_LIBS})
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_compile_definitions(${A_NAME} PRIVATE
    GRANDISOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" GRANDISOR_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # gtest_discover_tests cannot carry a list-valued ENVIRONMENT to the tests it discovers,
  # so discovery and every test run start through env(1) with the test environment.
  if(A_XVFB AND NOT A_XVFB_SCREEN)
    set(A_XVFB_SCREEN 2560x1440x24)
  endif()
  if(A_XVFB_SCREEN)
    set(platform xcb)
    set(launcher /usr/bin/xvfb-run -a -s "-screen 0 ${A_XVFB_SCREEN}" /usr/bin/env)
  else()
    set(platform offscreen)
    set(launcher /usr/bin/env)
  endif()
  set(environment "QT_QPA_PLATFORM=${platform}" ${GRANDISOR_TEST_ENVIRONMENT} ${A_ENVIRONMENT})
  if(GRANDISOR_SANITIZE)
    # The end-to-end tests hold the product to a quiet terminal: the leak check's count of the
    # suppressions it matched would be the only text on it. The sanitizers split their options
    # at spaces, which a checkout's path may hold: the suppression files' paths are quoted.
    list(APPEND environment "LSAN_OPTIONS=suppressions='${CMAKE_SOURCE_DIR}/cmake/lsan.supp':print_suppressions=0")
    # The sanitizer runtime of GCC up to 13 takes some dynamic TLS blocks (those of libraries
    # loaded later, such as Mesa's driver) for the header of glibc before 2.25 and records a
    # made-up range; the leak check's tracer then faults reading it at exit ("Tracer caught
    # signal 11"), now and then, after a test passed. Not watching __tls_get_addr avoids that;
    # the static TLS, the stacks and the heap are still scanned.
    list(APPEND environment "ASAN_OPTIONS=intercept_tls_get_addr=0")
  endif()
  if(GRANDISOR_TSAN)
    list(APPEND environment "TSAN_OPTIONS=suppressions='${CMAKE_SOURCE_DIR}/cmake/tsan.supp':second_deadlock_stack=1")
  endif()
  set_target_properties(${A_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher};${environment}")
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

function(grandisor_needs_onnxruntime target)
  if(NOT TARGET ${target})
    return()
  endif()
  if(GRANDISOR_REQUIRE_ONNXRUNTIME)
    target_compile_definitions(${target} PRIVATE GRANDISOR_REQUIRE_ONNXRUNTIME=1)
  else()
    target_compile_definitions(${target} PRIVATE GRANDISOR_REQUIRE_ONNXRUNTIME=0)
  endif()
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/app/nn/tests")
  if(TARGET grandisor_onnxruntime_library)
    add_dependencies(${target} grandisor_onnxruntime_library)
  endif()
endfunction()
