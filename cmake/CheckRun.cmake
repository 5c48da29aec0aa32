# cmake -DCHECK_FILE=<file> -P CheckRun.cmake
# Runs the command CHECK_FILE names (see kelmir_add_checked_test) in the working directory and
# fails unless it exits with the expected code, its output matches every expected expression and
# none of the rejected ones. The command's output is printed first.
include(${CHECK_FILE})

execute_process(COMMAND ${check_command}
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
message("${output}")

set(failures "")
if(NOT exit_code STREQUAL "${check_exit_code}")
  string(APPEND failures "\n  exit code ${exit_code}, expected ${check_exit_code}")
endif()
foreach(regex IN LISTS check_expect)
  if(NOT output MATCHES "${regex}")
    string(APPEND failures "\n  no match for: ${regex}")
  endif()
endforeach()
foreach(regex IN LISTS check_reject)
  if(output MATCHES "${regex}")
    string(APPEND failures "\n  rejected output matched: ${regex} (\"${CMAKE_MATCH_0}\")")
  endif()
endforeach()
if(failures)
  list(JOIN check_command " " shown_command)
  message(FATAL_ERROR "${shown_command}:${failures}")
endif()
