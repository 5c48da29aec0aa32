# cmake -DFUZZER=<exe> -DCORPUS=<dir> -DWORK_DIR=<dir> -DRUNS=<n> -P FuzzRun.cmake
# Runs a fuzz target over its seed corpus, then RUNS mutated inputs from a fixed seed, under the
# limits of limits.txt. New inputs, findings and the target's files go to WORK_DIR, emptied
# first: the seed corpus is only read.
file(READ ${CMAKE_CURRENT_LIST_DIR}/limits.txt limits)
separate_arguments(limits UNIX_COMMAND "${limits}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/corpus ${WORK_DIR}/tmp)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK_DIR}/tmp UBSAN_OPTIONS=print_stacktrace=1
    ${FUZZER} -seed=1 -runs=${RUNS} ${limits} -print_final_stats=1 -artifact_prefix=${WORK_DIR}/
    ${WORK_DIR}/corpus ${CORPUS}
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
message("${output}")
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (exit code ${exit_code}); its input is in ${WORK_DIR}")
endif()
