# rudiru_add_test(<name> SOURCES a.cpp b.cpp [LABELS area])
# One Qt Test executable linked against the application library, run headless.
function(rudiru_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE rudiru rudiruplugin Qt6::Test)
  target_compile_definitions(${name} PRIVATE RUDIRU_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  # Fixture makers shared across areas: "support/…".
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  rudiru_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 600
    LABELS "${ARG_LABELS}")
endfunction()
