include(Catch)

# Catch2's implementation and the project's test main, compiled once.
# kelmir_add_test(<name> SOURCES ... [LIBS ...])
#   Builds a Catch2 test executable and registers every case with ctest.
#   When KELMIR_SANITIZE_DIR names a sanitizer build, that build's executable
#   of the same name is registered too, as one ctest entry.
function(kelmir_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kelmir_test_main ${ARG_LIBS})
  if(NOT KELMIR_SANITIZE)
    catch_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")
    if(KELMIR_SANITIZE_DIR)
      add_test(NAME sanitized.${name}
        COMMAND ${KELMIR_SANITIZE_DIR}/bin/${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
      set_tests_properties(sanitized.${name} PROPERTIES
        ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
    endif()
  endif()
endfunction()
