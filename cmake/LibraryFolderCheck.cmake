# cmake -DKELMIR=<exe> -DASSETS=<suite asset tree> -DWORK_DIR=<scratch folder> -P LibraryFolderCheck.cmake
# The built-in suite removes only a "library" folder its own engines made: a folder or a link that
# was in the working directory before it started survives with its contents.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run_suite config expect)
  file(WRITE "${WORK_DIR}/config.yaml" "${config}")
  execute_process(COMMAND "${KELMIR}" --run-all-tests "Reload engine"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
  message("${output}")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the suite failed with exit code ${code}")
  endif()
  if(NOT output MATCHES "${expect}")
    message(FATAL_ERROR "no match for: ${expect}")
  endif()
endfunction()

function(require_file path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} was removed")
  endif()
endfunction()

set(suite_config "mountAssets:\n  - '${ASSETS}'\nenableSettingsSave: false\n")
set(making_config "${suite_config}mountLibraries:\n  - library\n")

# A folder that was there first.
file(WRITE "${WORK_DIR}/library/keep.txt" "kept")
run_suite("${making_config}" "Keeping 'library'")
require_file("${WORK_DIR}/library/keep.txt")
file(REMOVE_RECURSE "${WORK_DIR}/library")

# A link that was there first, and the folder it points at.
file(WRITE "${WORK_DIR}/elsewhere/keep.txt" "kept")
file(CREATE_LINK "${WORK_DIR}/elsewhere" "${WORK_DIR}/library" SYMBOLIC)
run_suite("${suite_config}" "Keeping 'library'")
require_file("${WORK_DIR}/elsewhere/keep.txt")
file(REMOVE "${WORK_DIR}/library")

# A folder the suite's first engine made goes before the next engine starts.
run_suite("${making_config}" "Removing folder 'library'")
if(NOT IS_DIRECTORY "${WORK_DIR}/library")
  message(FATAL_ERROR "the engines made no 'library' folder")
endif()
