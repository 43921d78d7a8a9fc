# Shared build settings and helpers for every target of the tree.

set(QL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wno-unused-parameter
                -Wno-missing-field-initializers)

if(QL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QL_FUZZ)
  # Fuzz targets link the libraries with coverage instrumentation.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ql_warnings(target): turn the house warnings on for a target.
function(ql_warnings target)
  target_compile_options(${target} PRIVATE ${QL_WARNINGS})
endfunction()

# ql_tests(NAME name SOURCES ... LIBS ...): one GoogleTest binary, registered with CTest.
# Tests run with the headless display; QL_TEST_SOURCE_DIR names the folder of their sources.
function(ql_tests)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT QL_TESTS OR NOT T_SOURCES)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  ql_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  # Under the sanitizers the leak check skips what fontconfig keeps until exit.
  if(QL_SANITIZE)
    target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/lsan_suppressions.cpp)
  endif()
  include(GoogleTest)
  target_compile_definitions(${T_NAME} PRIVATE QL_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QUILLON_DISPLAY=headless")
endfunction()

# ql_fuzz(NAME name SOURCES ... LIBS ...): a libFuzzer target under fuzz/.
function(ql_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY QL_FUZZ_TARGETS ${F_NAME})
endfunction()

# ql_resources(target module script...): compile a module's resource scripts with
# qlrc into one image, linked into target and registered under the module's name
# when the module loads.
function(ql_resources target module)
  set(abs)
  foreach(script ${ARGN})
    get_filename_component(a ${script} ABSOLUTE)
    list(APPEND abs ${a})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_res.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND qlrc --module ${module} --depfile ${out}.d -o ${out} ${abs}
    DEPENDS qlrc ${abs}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DEPFILE ${out}.d
    COMMENT "Compiling resources of ${module}")
  target_sources(${target} PRIVATE ${out})
endfunction()
