# Included by the top-level CMakeLists.txt in the normal test build: replays
# the seed corpus and the regression inputs of the fuzz targets (no
# libFuzzer needed), so that every crash once found stays fixed.
set(vok_fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
include(${vok_fuzz_dir}/wraps.cmake)
add_executable(fuzz_replay
  ${vok_fuzz_dir}/replay_main.cpp
  ${vok_fuzz_dir}/fuzz_scanner.cpp
  ${vok_fuzz_dir}/fuzz_pipeline.cpp
  ${vok_fuzz_dir}/fuzz_modern.cpp
  ${vok_fuzz_dir}/fuzz_defs.cpp
  ${vok_fuzz_dir}/fuzz_platform.cpp)
target_link_libraries(fuzz_replay PRIVATE vok_core)
target_link_options(fuzz_replay PRIVATE ${vok_fuzz_wraps})
add_test(NAME fuzz_replay COMMAND fuzz_replay ${vok_fuzz_dir})
set_tests_properties(fuzz_replay PROPERTIES TIMEOUT 300 LABELS fuzz)
