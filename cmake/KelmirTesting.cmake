include(Catch)

# kelmir_add_test(<name> SOURCES ... [LIBS ...])
#   Builds a Catch2 test executable and registers every case with ctest. Benchmark cases (tagged
#   [!benchmark], hidden from a plain run) are registered too, as "<case> (run once, unmeasured)":
#   each runs with --skip-benchmarks, so its benchmark bodies and checks run once without timing.
#   When KELMIR_SANITIZE_DIR names a sanitizer build that has been built, that build's executable
#   of the same name is registered as one ctest entry for its cases, and one for its benchmark
#   cases.
function(kelmir_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kelmir_test_main ${ARG_LIBS})
  if(KELMIR_SANITIZE)
    return()
  endif()
  # An entry whose name selects no case fails instead of passing with nothing run.
  catch_discover_tests(${name}
    EXTRA_ARGS --warn NoTests
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "${KELMIR_HEADLESS_ENV}")
  kelmir_sources_have_benchmarks(has_benchmarks ${ARG_SOURCES})
  if(has_benchmarks)
    catch_discover_tests(${name}
      TEST_SPEC "[!benchmark]"
      EXTRA_ARGS --skip-benchmarks --warn NoTests
      TEST_SUFFIX " (run once, unmeasured)"
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES ENVIRONMENT "${KELMIR_HEADLESS_ENV}")
  endif()
  if(KELMIR_SANITIZE_DIR)
    # Decided when ctest starts: the entries exist once the sanitizer build has been built.
    set(sanitized_env "${KELMIR_HEADLESS_ENV};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
    set(sanitized_exe ${KELMIR_SANITIZE_DIR}/bin/${name})
    set(content
"if(IS_DIRECTORY [==[${KELMIR_SANITIZE_DIR}/bin]==])
  add_test(sanitized.${name} [==[${sanitized_exe}]==])
  set_tests_properties(sanitized.${name} PROPERTIES
    WORKING_DIRECTORY [==[${CMAKE_CURRENT_SOURCE_DIR}]==] ENVIRONMENT [==[${sanitized_env}]==])
")
    if(has_benchmarks)
      # NoTests: an executable of the sanitizer build without benchmark cases fails the entry.
      string(APPEND content
"  add_test(sanitized.${name}.benchmarks-once [==[${sanitized_exe}]==] [==[[!benchmark]]==] --skip-benchmarks --warn NoTests)
  set_tests_properties(sanitized.${name}.benchmarks-once PROPERTIES
    WORKING_DIRECTORY [==[${CMAKE_CURRENT_SOURCE_DIR}]==] ENVIRONMENT [==[${sanitized_env}]==])
")
    endif()
    string(APPEND content "endif()\n")
    set(sanitized_tests ${CMAKE_CURRENT_BINARY_DIR}/${name}-sanitized.cmake)
    file(GENERATE OUTPUT ${sanitized_tests} CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${sanitized_tests})
  endif()
endfunction()

# Sets <out> to TRUE when one of the sources (relative to the current source folder) holds a case
# tagged [!benchmark]. `make test` configures before it builds, so a new benchmark case is found.
function(kelmir_sources_have_benchmarks out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(EXISTS ${path})
      file(STRINGS ${path} tagged REGEX "\\[!benchmark\\]")
      if(tagged)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

set(KELMIR_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
# Every test runs headless: SDL's offscreen video driver, no audio device.
set(KELMIR_HEADLESS_ENV "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")

# kelmir_add_checked_test(<name> COMMAND <target or program> [args...] [WORKING_DIRECTORY <dir>]
#                         [EXIT_CODE <code>] [EXPECT <regex>...] [REJECT <regex>...])
#   A ctest entry that passes only when the command exits with EXIT_CODE (0 when not given),
#   its output (stdout and stderr) matches every EXPECT expression and none of the REJECT ones.
#   ctest's own PASS_REGULAR_EXPRESSION would ignore the exit code.
function(kelmir_add_checked_test name)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY;EXIT_CODE" "COMMAND;EXPECT;REJECT" ${ARGN})
  if(NOT ARG_COMMAND)
    message(FATAL_ERROR "kelmir_add_checked_test(${name}): COMMAND is required")
  endif()
  if(NOT DEFINED ARG_EXIT_CODE)
    set(ARG_EXIT_CODE 0)
  endif()
  list(POP_FRONT ARG_COMMAND program)
  if(TARGET ${program})
    set(program "$<TARGET_FILE:${program}>")
  endif()
  set(content "set(check_command [==[${program}]==]")
  foreach(arg ${ARG_COMMAND})
    string(APPEND content " [==[${arg}]==]")
  endforeach()
  string(APPEND content ")\nset(check_exit_code ${ARG_EXIT_CODE})\nset(check_expect")
  foreach(regex ${ARG_EXPECT})
    string(APPEND content " [==[${regex}]==]")
  endforeach()
  string(APPEND content ")\nset(check_reject")
  foreach(regex ${ARG_REJECT})
    string(APPEND content " [==[${regex}]==]")
  endforeach()
  string(APPEND content ")\n")
  string(MAKE_C_IDENTIFIER "${name}" file_name)
  set(check_file ${CMAKE_BINARY_DIR}/checked-tests/${file_name}.cmake)
  file(GENERATE OUTPUT ${check_file} CONTENT "${content}")
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/checked-tests/${file_name})
    file(MAKE_DIRECTORY ${ARG_WORKING_DIRECTORY})
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DCHECK_FILE=${check_file} -P ${KELMIR_CMAKE_DIR}/CheckRun.cmake
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${KELMIR_HEADLESS_ENV}")
endfunction()

# kelmir_discover_builtin_tests(<executable target> ASSETS <asset folder>
#                               ENGINE_ASSETS <asset folder with its converted "library">
#                               [FIXTURES <fixtures that make the engine assets>])
#   Registers the executable's built-in cases with ctest at test time, from its own listing, so
#   that no case is left out (see DiscoverBuiltinTests.cmake).
function(kelmir_discover_builtin_tests target)
  cmake_parse_arguments(ARG "" "ASSETS;ENGINE_ASSETS" "FIXTURES" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}-builtin-tests.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(builtin_exe [==[$<TARGET_FILE:${target}>]==])
set(builtin_assets [==[${ARG_ASSETS}]==])
set(builtin_engine_assets [==[${ARG_ENGINE_ASSETS}]==])
set(builtin_fixtures [==[${ARG_FIXTURES}]==])
set(builtin_work_root [==[${CMAKE_BINARY_DIR}/builtin-tests]==])
set(builtin_env [==[${KELMIR_HEADLESS_ENV}]==])
set(builtin_cmake [==[${CMAKE_COMMAND}]==])
set(builtin_check_script [==[${KELMIR_CMAKE_DIR}/CheckRun.cmake]==])
include([==[${KELMIR_CMAKE_DIR}/DiscoverBuiltinTests.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
