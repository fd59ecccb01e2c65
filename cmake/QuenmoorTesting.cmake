# Test registration. One CTest entry per test program; the label says what the program needs:
#   unit   - plain code, no display
#   widget - Qt widgets on the offscreen platform
#   render - draws with Filament; runs under Xvfb with Mesa's software rasteriser
#   slow   - long-running; may be combined with the others
# The whole suite runs under xvfb-run; everything but `render` has DISPLAY removed so that a test
# that needs a display by accident fails here rather than on a headless machine.

if(QV_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

function(qv_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;ARGS" ${ARGN})
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} ${T_ARGS})

  set(env ${T_ENVIRONMENT})
  set(env_mod "")
  if(T_LABEL STREQUAL "render")
    list(APPEND env LIBGL_ALWAYS_SOFTWARE=1)
  else()
    set(env_mod "DISPLAY=unset:")
  endif()
  if(T_LABEL STREQUAL "widget")
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABEL};${T_LABELS}"
    TIMEOUT ${T_TIMEOUT})
  if(env)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  endif()
  if(env_mod)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "${env_mod}")
  endif()
endfunction()

# Benchmarks are built only with QV_BUILD_BENCH and are never part of the test run.
function(qv_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QV_BUILD_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
