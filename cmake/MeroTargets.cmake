# Helpers that give every folder of the tree the same shape. A folder is
# declared with mero_add_folder (below); the three building blocks it uses
# serve the few targets a folder adds of its own (programs, test libraries):
#   mero_add_library(<target> [SHARED] SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
#   mero_add_executable(<target> SOURCES ... [DEPS ...])
#   mero_add_test(<target> SOURCES ... [DEPS ...] [ENVIRONMENT ...])
# Tests carry the CTest label of their folder (for example "platform/mfc").

# -Wrestrict gives false alarms on std::string concatenation with g++ 12 at -O2
# and above (GCC bug 105329), so it is off there; clang does not know it.
set(MERO_WARNINGS -Wall -Wextra $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

option(MERO_PCH "Precompile the outside headers of the test programs (standard library, Qt, GoogleTest) once" ON)
# A build folder configured before libraries were batched too keeps its
# choice for the test programs.
if(NOT DEFINED MERO_UNITY AND DEFINED MERO_UNITY_TESTS)
  set(MERO_UNITY ${MERO_UNITY_TESTS} CACHE BOOL "Compile a target's sources in batches (unity build)")
endif()
option(MERO_UNITY "Compile a target's sources in batches (unity build)" OFF)
set(MERO_UNITY_BATCH_SIZE 8 CACHE STRING "Sources compiled together in one unity batch")
set(MERO_TEST_CXX_FLAGS "" CACHE STRING
  "Extra compile options of the test programs' own sources (the test preset compiles them without optimisation)")

function(mero_apply_common target)
  target_compile_options(${target} PRIVATE ${MERO_WARNINGS})
  if(MERO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Sources of a folder's library or test program compiled in batches: the
# outside headers and the code of their inline functions and templates are
# compiled once a batch instead of once a file. File-local names of a
# folder's sources are therefore unique within the folder; the compiler's
# messages still name the file they come from. A fixture of a file's
# anonymous namespace stands in an included file then, which g++ would warn
# about.
function(mero_apply_unity target)
  if(MERO_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${MERO_UNITY_BATCH_SIZE})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# The test programs precompile their outside headers once for all of them
# (cmake/precompiled_test.h, compiled by a target of its own and reused by
# every test program). The compiler checks that a reusing target's flags
# and definitions fit the header (-Winvalid-pch, an error with -Werror), so
# every test program names the Qt modules the header holds, linked or not,
# and leaves Qt's version tag out, which would tie every object to Qt's
# library. The libraries' sources are compiled in unity batches, where a
# precompiled header no longer pays for its loading.
# mero_add_pch_owner() is called once the outside packages are found.
set(MERO_PCH_DEFINITIONS QT_CORE_LIB QT_GUI_LIB QT_WIDGETS_LIB QT_NO_VERSION_TAGGING)

function(mero_add_pch_owner)
  if(NOT MERO_PCH OR NOT MERO_BUILD_TESTS)
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/generated/pch_owner.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// Compiled only for the precompiled header it carries.\n")
  endif()
  add_executable(mero_pch_test ${src})
  target_link_libraries(mero_pch_test PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets GTest::gtest
    GTest::gtest_main)
  mero_apply_test_flags(mero_pch_test)
  set_target_properties(mero_pch_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
  target_precompile_headers(mero_pch_test PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/precompiled_test.h>")
endfunction()

# The compile options that set a test program's own sources apart.
function(mero_apply_test_flags target)
  mero_apply_common(${target})
  if(MERO_TEST_CXX_FLAGS)
    separate_arguments(test_flags UNIX_COMMAND "${MERO_TEST_CXX_FLAGS}")
    target_compile_options(${target} PRIVATE ${test_flags})
  endif()
  mero_apply_unity(${target})
  if(MERO_PCH)
    # Position-independent as Qt asks of its users, whether the program
    # links Qt or not, so that every test program fits the header.
    target_compile_definitions(${target} PRIVATE ${MERO_PCH_DEFINITIONS})
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
endfunction()

# mold links the large sanitized programs many times faster than the
# default linker; it is one of the tree's packages (tools/packages.txt).
# Shared libraries keep the default linker: a library that mold linked
# leaves its static objects to the leak checker once it is unloaded.
find_program(MERO_MOLD mold)
if(MERO_MOLD)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-fuse-ld=mold>)
endif()

if(MERO_FUZZ)
  # Coverage for the libraries too, not only the fuzz entry points.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(MERO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(mero_folder_label out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

function(mero_add_library target)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_SHARED)
    add_library(${target} SHARED ${ARG_SOURCES})
  else()
    add_library(${target} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  mero_apply_common(${target})
  mero_apply_unity(${target})
endfunction()

function(mero_add_executable target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  mero_apply_common(${target})
endfunction()

# One test program per call; every GoogleTest case becomes a CTest test with
# the folder's label. Tests run with a private HOME and XDG folders so that
# nothing they write reaches the developer's own configuration, and with
# the fonts of cmake/test_fonts.conf.in only, so that what they draw does
# not depend on the machine's other fonts.
function(mero_add_test target)
  if(NOT MERO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  mero_folder_label(label)
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  mero_apply_test_flags(${target})
  if(MERO_PCH)
    target_precompile_headers(${target} REUSE_FROM mero_pch_test)
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(test_home ${CMAKE_BINARY_DIR}/testhome/${target})
  set(test_env
    "HOME=${test_home}"
    "XDG_CONFIG_HOME=${test_home}/.config"
    "XDG_DATA_HOME=${test_home}/.local/share"
    "XDG_CACHE_HOME=${test_home}/.cache"
    "QT_QPA_PLATFORM=offscreen"
    "FONTCONFIG_FILE=${CMAKE_BINARY_DIR}/test_fonts/fonts.conf"
    "MERO_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    ${ARG_ENVIRONMENT})
  if(MERO_SANITIZE)
    # Font and GPU libraries keep a few allocations for the life of the
    # process; the suppressions name them, so plain ctest runs agree with
    # tools/test.
    list(APPEND test_env
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0")
  endif()
  if(MERO_DISCOVER_TESTS)
    gtest_discover_tests(${target}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      DISCOVERY_TIMEOUT 60
      PROPERTIES
        LABELS "${label}"
        TIMEOUT 300)
    # gtest_discover_tests splits list-valued properties into separate
    # arguments, so the environment is set by a CTest include file that runs
    # after the discovered tests are known.
    set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
    file(WRITE ${env_file}
      "if(DEFINED ${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${test_env}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
  else()
    # One CTest test per program: the program runs all its cases in one
    # process, which saves the start-up of a sanitized Qt process per case.
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(${target} PROPERTIES
      LABELS "${label}"
      TIMEOUT 1200
      ENVIRONMENT "${test_env}")
  endif()
endfunction()

# A test program that runs Qt WebEngine's browser in its process: the
# engine's own library deletes some objects through a type of another size
# (AddressSanitizer's new-delete-type-mismatch, inside libQt6WebEngineCore),
# which is not looked for in these programs; every other check stays.
function(mero_test_runs_web_engine target)
  if(MERO_SANITIZE AND TEST ${target})
    set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT_MODIFICATION
      "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
  endif()
endfunction()

# A program that runs Qt WebEngine's browser in its process (or loads a
# library that does): in a sanitized build it carries the sanitizer defaults
# that leave out the same check (platform/web/web_engine_sanitizer_options.cpp),
# so that it can be used by hand as it is.
function(mero_program_runs_web_engine target)
  if(MERO_SANITIZE)
    target_sources(${target} PRIVATE
      ${CMAKE_SOURCE_DIR}/platform/web/web_engine_sanitizer_options.cpp)
  endif()
endfunction()

# The one way a folder of the tree is declared. Files are sorted by their
# names:
#   *.cpp                 the folder's library
#   *_test.cpp            the folder's one test program
#   *_test_support.cpp    test helpers: built into the test program only
#                         (their headers are *_test_support.h)
#   *_fuzz.cpp            libFuzzer entry points: built into the test program
#                         (which runs them over the folder's corpus/) and, when
#                         MERO_FUZZ is on, into one fuzzing program each
# Sources named in EXCLUDE (programs' main files, test libraries) stay out of
# all of these; the folder declares their targets itself. EXTRA_SOURCES are
# generated sources of the library.
#   mero_add_folder(<target> [SHARED] [AUTOMOC] [EXCLUDE file...] [EXTRA_SOURCES ...]
#                   [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...]
#                   [TEST_ENVIRONMENT ...])
# The test program's target is <target>_test; with a corpus/ folder the
# test program finds it through the environment variable MERO_CORPUS_DIR.
function(mero_add_folder target)
  cmake_parse_arguments(ARG "SHARED;AUTOMOC" ""
    "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_ENVIRONMENT;EXCLUDE;EXTRA_SOURCES" ${ARGN})
  if(ARG_AUTOMOC)
    set(CMAKE_AUTOMOC ON)
  endif()
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(excluded)
  foreach(name IN LISTS ARG_EXCLUDE)
    list(APPEND excluded ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endforeach()
  set(lib_sources)
  set(test_sources)
  set(fuzz_sources)
  foreach(src IN LISTS all_sources)
    if(src IN_LIST excluded)
      continue()
    elseif(src MATCHES "_test(_support)?\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(src MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzz_sources ${src})
    else()
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  if(NOT lib_sources AND NOT ARG_EXTRA_SOURCES)
    return()  # nothing written in this folder yet
  endif()
  list(APPEND lib_sources ${ARG_EXTRA_SOURCES})
  set(kind)
  if(ARG_SHARED)
    set(kind SHARED)
  endif()
  mero_add_library(${target} ${kind} SOURCES ${lib_sources} DEPS ${ARG_DEPS}
    PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  set(test_env ${ARG_TEST_ENVIRONMENT})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
    list(APPEND test_env "MERO_CORPUS_DIR=${CMAKE_CURRENT_SOURCE_DIR}/corpus")
  endif()
  if(test_sources)
    mero_add_test(${target}_test SOURCES ${test_sources} ${fuzz_sources}
      DEPS ${target} ${ARG_TEST_DEPS} ENVIRONMENT ${test_env})
    if(fuzz_sources AND TARGET ${target}_test)
      # Each fuzz file defines its entry point under its own name when built
      # into the test program.
      foreach(src IN LISTS fuzz_sources)
        get_filename_component(stem ${src} NAME_WE)
        set_source_files_properties(${src} PROPERTIES
          COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=${stem}_FuzzOne")
      endforeach()
    endif()
  endif()
  if(MERO_FUZZ)
    foreach(src IN LISTS fuzz_sources)
      get_filename_component(stem ${src} NAME_WE)
      add_executable(${stem} ${src})
      target_include_directories(${stem} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
      target_link_libraries(${stem} PRIVATE ${target} ${ARG_TEST_DEPS})
      target_compile_options(${stem} PRIVATE -fsanitize=fuzzer)
      target_link_options(${stem} PRIVATE -fsanitize=fuzzer)
      set_target_properties(${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    endforeach()
  endif()
endfunction()
