# Read by ctest before it runs (see kelmir_discover_builtin_tests): one entry "builtin.<case>" per
# case the executable lists, each in its own process from a scratch working directory whose
# configuration mounts the suite's asset tree. When the listing fails, or its exit code is not
# the number of cases it printed, the one entry "builtin.list-cases" reports it.
execute_process(COMMAND "${builtin_exe}" --run-all-tests --list-test-names-only
  RESULT_VARIABLE listed
  OUTPUT_VARIABLE listing
  ERROR_QUIET)
string(REPLACE ";" "\\;" listing "${listing}")
string(REGEX REPLACE "\n+$" "" listing "${listing}")
string(REPLACE "\n" ";" names "${listing}")
list(LENGTH names count)

if(count EQUAL 0 OR NOT listed STREQUAL "${count}")
  file(MAKE_DIRECTORY "${builtin_work_root}")
  set(check_file "${builtin_work_root}/list-cases.cmake")
  file(WRITE "${check_file}"
    "set(check_command [==[${builtin_exe}]==] --run-all-tests --list-test-names-only)\n"
    "set(check_exit_code ${count})\nset(check_expect \".\")\nset(check_reject)\n")
  add_test(builtin.list-cases "${builtin_cmake}" "-DCHECK_FILE=${check_file}" -P "${builtin_check_script}")
  set_tests_properties(builtin.list-cases PROPERTIES ENVIRONMENT "${builtin_env}")
  return()
endif()

# YAML single-quoted scalars: quotes doubled.
string(REPLACE "'" "''" assets_yaml "${builtin_assets}")
string(REPLACE "'" "''" engine_assets_yaml "${builtin_engine_assets}")
foreach(name IN LISTS names)
  string(MAKE_C_IDENTIFIER "${name}" dir_name)
  set(work_dir "${builtin_work_root}/${dir_name}")
  file(MAKE_DIRECTORY "${work_dir}")
  file(WRITE "${work_dir}/config.yaml" "mountAssets:\n  - '${assets_yaml}'\nenableSettingsSave: false\n")
  # The engine's assets next to the suite's, read from their own converted cache (not "library").
  file(WRITE "${work_dir}/config_with_engine_assets.yaml"
    "mountAssets:\n  - '${assets_yaml}'\n  - '${engine_assets_yaml}'\n"
    "mountLibraries:\n  - '${engine_assets_yaml}/library'\nenableSettingsSave: false\n")
  # The test framework reads commas and brackets in a name as syntax; a backslash escapes them.
  string(REGEX REPLACE "([],[\\\\])" "\\\\\\1" case_spec "${name}")
  add_test("builtin.${name}" "${builtin_exe}" --run-all-tests "${case_spec}" --skip-benchmarks)
  set_tests_properties("builtin.${name}" PROPERTIES
    WORKING_DIRECTORY "${work_dir}"
    ENVIRONMENT "${builtin_env}"
    FAIL_REGULAR_EXPRESSION "Requested object not found|Failed to deserialize"
    FIXTURES_REQUIRED "${builtin_fixtures}")
endforeach()
