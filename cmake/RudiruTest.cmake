# rudiru_add_test(<name> SOURCES a.cpp b.cpp [LABELS area] [OWN_MAIN])
# One Qt Test executable linked against the application library, run headless. Its test classes
# register with RUDIRU_TEST(Class) (tests/support/RudiruTest.h) and the shared main runs them;
# OWN_MAIN (or a file with QTEST_MAIN) keeps the area's own main.
# Under the sanitizers the first report ends the test binary with a failure.
set(rudiru_sanitizer_environment
  "ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:detect_leaks=1:suppressions=${CMAKE_SOURCE_DIR}/cmake/sanitizers/asan.supp"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/sanitizers/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${CMAKE_SOURCE_DIR}/cmake/sanitizers/ubsan.supp"
  # Everything runs several times slower: a test function gets half an hour, not five minutes.
  "QTEST_FUNCTION_TIMEOUT=1800000")

if(RUDIRU_BUILD_TESTS)
# The shared fixtures (registration, the run's folder, instant animations) and, apart, the main
# that runs the registered classes.
add_library(rudiru_test_support STATIC ${CMAKE_SOURCE_DIR}/tests/support/RudiruTest.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/RudiruTest.h ${CMAKE_SOURCE_DIR}/tests/support/StoreFixture.h
  ${CMAKE_SOURCE_DIR}/tests/support/ShellFixture.h ${CMAKE_SOURCE_DIR}/tests/support/ShellWindowTest.h
  ${CMAKE_SOURCE_DIR}/tests/support/ScreenHarness.h)
target_include_directories(rudiru_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
# Its headers name each other as "support/…", as the tests do.
target_include_directories(rudiru_test_support PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(rudiru_test_support PUBLIC rudiru rudiruplugin Qt6::Test)
rudiru_warnings(rudiru_test_support)
add_library(rudiru_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/RudiruTestMain.cpp)
target_link_libraries(rudiru_test_main PUBLIC rudiru_test_support)
rudiru_warnings(rudiru_test_main)
endif()

function(rudiru_add_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Tests read movies back with FFmpeg directly (support/MovieReadBack.h), write HEIC files with
  # libheif's encoder (support/HeicFixture.h) and read QR codes back with ZXing.
  target_link_libraries(${name} PRIVATE rudiru rudiruplugin Qt6::Test Qt6::QuickTest rudiru_test_support
    PkgConfig::LIBAV PkgConfig::LIBHEIF ZXing::ZXing)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE rudiru_test_main)
  endif()
  target_compile_definitions(${name} PRIVATE RUDIRU_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  # Fixture makers shared across areas: "support/…".
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  rudiru_warnings(${name})
  # Each test links the whole application statically; its debug sections would make every binary
  # ~140 MB and a clean build several GB. Symbols stay, so backtraces still name functions.
  target_link_options(${name} PRIVATE "$<$<CONFIG:RelWithDebInfo,Debug>:LINKER:--strip-debug>")
  add_test(NAME ${name} COMMAND ${name})
  # No stack dump on a crash: the debugger it attaches can spin instead of exiting.
  set(environment QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "QT_LOGGING_RULES=qt.qpa.*=false"
    QTEST_DISABLE_STACK_DUMP=1)
  set(timeout 600)
  if(RUDIRU_SANITIZE)
    list(APPEND environment ${rudiru_sanitizer_environment})
    set(timeout 3600)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${environment}"
    TIMEOUT ${timeout}
    LABELS "${ARG_LABELS}")
endfunction()
