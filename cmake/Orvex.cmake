# Helpers shared by every subsystem folder.
#
# orvex_library(NAME [DEPS lib...] [PUBLIC_DEPS lib...])
#   One static library from every .cpp under the calling folder, except the
#   tests/ folder and sub-folders that carry a CMakeLists.txt of their own.
# orvex_tests(NAME [DEPS lib...])
#   One GoogleTest executable from tests/*.cpp of the calling folder,
#   registered with CTest test by test.

function(orvex_collect_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB_RECURSE sublists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  set(result "")
  foreach(f ${all})
    file(RELATIVE_PATH rel ${dir} ${f})
    if(rel MATCHES "^tests/" OR rel MATCHES "/tests/")
      continue()
    endif()
    set(skip FALSE)
    foreach(l ${sublists})
      get_filename_component(sd ${l} DIRECTORY)
      string(FIND "${f}" "${sd}/" pos)
      if(pos EQUAL 0)
        set(skip TRUE)
      endif()
    endforeach()
    if(NOT skip)
      list(APPEND result ${f})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Unity batches: sources of one target compile together in groups of this
# size, which saves most of the repeated header parsing while a change to one
# file still rebuilds only its batch.
set(ORVEX_UNITY_BATCH_LIBS 8 CACHE STRING "Sources per unity batch in libraries")
set(ORVEX_UNITY_BATCH_TESTS 6 CACHE STRING "Sources per unity batch in test executables")

function(orvex_unity target batch)
  if(ORVEX_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # GCC warns about types of an anonymous namespace used by a class of a
    # file it sees as included (meant for headers); in a unity batch every
    # source is included, so the warning says nothing there.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

function(orvex_library name)
  cmake_parse_arguments(A "" "" "DEPS;PUBLIC_DEPS" ${ARGN})
  orvex_collect_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} ${A_DEPS})
  orvex_unity(${name} ${ORVEX_UNITY_BATCH_LIBS})
endfunction()

# Test code itself is compiled with light optimisation: the libraries under
# test keep the build's own level, and GoogleTest's macro expansions cost a
# multiple of the test's own code at -O2.
function(orvex_test_flags target)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

function(orvex_test_executable target deps)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE ${deps} orvex_testsupport GTest::gtest GTest::gtest_main)
  orvex_unity(${target} ${ORVEX_UNITY_BATCH_TESTS})
  orvex_test_flags(${target})
  # One precompiled GoogleTest and test-support header for every test
  # executable, built once with the test support library.
  if(ORVEX_PCH)
    target_precompile_headers(${target} REUSE_FROM orvex_testsupport)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
  # The whole executable twice more, each in a shuffled order (fixed seeds,
  # so a failure repeats): a test that leans on what an earlier one left, or
  # leaves behind what a later one trips on, fails here.
  add_test(NAME ${target}_shuffled COMMAND ${target} --gtest_shuffle --gtest_random_seed=7 --gtest_brief=1)
  add_test(NAME ${target}_shuffled_seed2 COMMAND ${target} --gtest_shuffle --gtest_random_seed=2 --gtest_brief=1)
endfunction()

function(orvex_tests name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tsrcs)
    return()
  endif()
  if(ORVEX_SPLIT_TESTS)
    foreach(t ${tsrcs})
      get_filename_component(base ${t} NAME_WE)
      orvex_test_executable(${name}_${base} "${A_DEPS}" ${t})
    endforeach()
  else()
    orvex_test_executable(${name} "${A_DEPS}" ${tsrcs})
  endif()
endfunction()
