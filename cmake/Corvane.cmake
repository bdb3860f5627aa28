# Helpers shared by every area.

set(CORVANE_SHARED_DAYDATA "${CMAKE_SOURCE_DIR}/../shared/data/daydata" CACHE PATH
    "Real daily bar files used by tests and benchmarks when present")
set(CORVANE_TEST_ENV
    "CORVANE_DAYDATA=${CORVANE_SHARED_DAYDATA}"
    "CORVANE_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    "CORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "QT_QPA_PLATFORM=offscreen")

# corvane_test(name SOURCES a.cpp ... LIBS lib ... [LABELS engine|app] [QT])
# Engine tests carry the label "engine": they also run in the sanitizer build.
function(corvane_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS engine)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} corvane_testsupport GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${CORVANE_TEST_ENV}"
                       TIMEOUT 600)
endfunction()

# corvane_fuzz(name SOURCES target.cpp LIBS ... [CORPUS dir])
# With CORVANE_FUZZ the target is a libFuzzer binary (the libraries it calls are
# instrumented too, see the top CMakeLists); "fuzz_all" builds them all and
# fuzz_targets.txt lists each with its seed corpus for scripts/fuzz.sh.
# Otherwise it is linked to a small driver that replays the seed corpus, so every
# test run exercises it.
if(CORVANE_FUZZ)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "")
  add_custom_target(fuzz_all)
endif()
function(corvane_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(CORVANE_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    add_dependencies(fuzz_all ${name})
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${name}\t${F_CORPUS}\n")
  else()
    add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    if(F_CORPUS)
      add_test(NAME ${name}_corpus COMMAND ${name} ${F_CORPUS})
    else()
      add_test(NAME ${name}_corpus COMMAND ${name})
    endif()
    set_tests_properties(${name}_corpus PROPERTIES LABELS engine ENVIRONMENT "${CORVANE_TEST_ENV}")
  endif()
endfunction()

# corvane_bench(name SOURCES ... LIBS ...)
function(corvane_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE
      CORVANE_DAYDATA_DEFAULT="${CORVANE_SHARED_DAYDATA}")
endfunction()
