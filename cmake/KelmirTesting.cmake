include(Catch)

# kelmir_add_test(<name> SOURCES ... [LIBS ...])
#   Builds a Catch2 test executable and registers every case with ctest. Benchmark cases (tagged
#   [!benchmark], hidden from a plain run) are registered too, as "<case> (run once, unmeasured)":
#   each runs with --skip-benchmarks, so its benchmark bodies and checks run once without timing.
#   When KELMIR_SANITIZE_DIR names a sanitizer build, that build's executable of the same name is
#   registered as one ctest entry for its cases and one for its benchmark cases.
function(kelmir_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kelmir_test_main ${ARG_LIBS})
  if(KELMIR_SANITIZE)
    return()
  endif()
  set(headless_env "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")
  catch_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "${headless_env}")
  kelmir_sources_have_benchmarks(has_benchmarks ${ARG_SOURCES})
  if(has_benchmarks)
    catch_discover_tests(${name}
      TEST_SPEC "[!benchmark]"
      EXTRA_ARGS --skip-benchmarks
      TEST_SUFFIX " (run once, unmeasured)"
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES ENVIRONMENT "${headless_env}")
  endif()
  if(KELMIR_SANITIZE_DIR)
    set(sanitizer_env "${headless_env};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
    add_test(NAME sanitized.${name}
      COMMAND ${KELMIR_SANITIZE_DIR}/bin/${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(sanitized.${name} PROPERTIES ENVIRONMENT "${sanitizer_env}")
    if(has_benchmarks)
      # NoTests: an executable of the sanitizer build without benchmark cases fails the entry.
      add_test(NAME sanitized.${name}.benchmarks-once
        COMMAND ${KELMIR_SANITIZE_DIR}/bin/${name} "[!benchmark]" --skip-benchmarks --warn NoTests
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
      set_tests_properties(sanitized.${name}.benchmarks-once PROPERTIES ENVIRONMENT "${sanitizer_env}")
    endif()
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
