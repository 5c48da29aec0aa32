# The asset database, Resources and the scene manager (part of the OBJECT library KEngine).
#
# Systems register in the order of their object files, so the registering sources go to their
# places in KEngine's source list: SceneManager before Time, Resources after it, AssetDatabase
# after Cmd. The rest is appended.
get_target_property(kengine_sources KEngine SOURCES)
list(FIND kengine_sources ${KENGINE_DIR}/TimeSystem.cpp time_index)
list(INSERT kengine_sources ${time_index} ${KENGINE_DIR}/SceneManager.cpp)
math(EXPR after_time "${time_index} + 2")
list(INSERT kengine_sources ${after_time} ${KENGINE_DIR}/Resources/Resources.cpp)
list(FIND kengine_sources ${KENGINE_DIR}/Cmd.cpp cmd_index)
math(EXPR after_cmd "${cmd_index} + 1")
list(INSERT kengine_sources ${after_cmd} ${KENGINE_DIR}/Resources/AssetDatabase.cpp)
set_property(TARGET KEngine PROPERTY SOURCES ${kengine_sources})

target_sources(KEngine PRIVATE
  ${KENGINE_DIR}/Resources/AssetLoading.cpp
  ${KENGINE_DIR}/Resources/AssetFiles.cpp
  ${KENGINE_DIR}/Resources/AssetImporterHandle.cpp
  ${KENGINE_DIR}/Resources/AssetEditorServices.cpp
)
target_link_libraries(KEngine PUBLIC PkgConfig::PHYSFS)

# The built-in cases of the asset database, each in its own process from a scratch working
# directory whose configuration mounts the suite's asset tree.
if(TARGET KEngineBuiltinTests)
  target_sources(KEngineBuiltinTests PRIVATE
    ${KENGINE_DIR}/Tests/TestObjects.cpp
    ${KENGINE_DIR}/Tests/TestInspectorComponent.cpp
    ${KENGINE_DIR}/Tests/AssetTests.cpp
  )
  foreach(case "Open empty scene" "Deserialization" "Scene loading")
    string(MAKE_C_IDENTIFIER "${case}" case_dir)
    set(work_dir ${CMAKE_BINARY_DIR}/builtin-tests/${case_dir})
    file(MAKE_DIRECTORY ${work_dir})
    file(WRITE ${work_dir}/config.yaml "mountAssets:\n  - ${KENGINE_DIR}/Tests/assets\nenableSettingsSave: false\n")
    add_test(NAME "builtin.${case}" COMMAND Kelmir --run-all-tests "${case}" WORKING_DIRECTORY ${work_dir})
    set_tests_properties("builtin.${case}" PROPERTIES
      FAIL_REGULAR_EXPRESSION "Requested object not found|Failed to deserialize"
      ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")
  endforeach()
  # The game's generated content and its converted cache, as `make run` prepares them.
  add_test(NAME Kelmir.generate-game-content COMMAND kelmir-contentgen ${CMAKE_SOURCE_DIR}/assets)
  add_test(NAME Kelmir.convert-game-assets
    COMMAND kelmir-convert ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/assets/library)
  set_tests_properties(Kelmir.generate-game-content PROPERTIES FIXTURES_SETUP game_content)
  set_tests_properties(Kelmir.convert-game-assets PROPERTIES
    FIXTURES_REQUIRED game_content FIXTURES_SETUP game_assets)
  # The game starts on the scene its configuration names, with its settings asset.
  add_test(NAME Kelmir.start-scene
    COMMAND Kelmir headless=true --setcfg enableSettingsSave false --quit 3
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/assets)
  set_tests_properties(Kelmir.start-scene PROPERTIES
    PASS_REGULAR_EXPRESSION "Loading scene 'scenes/start.asset'.*Engine Terminated"
    FAIL_REGULAR_EXPRESSION "Failed to load|Asset file not found|Failed to find asset|Failed to find default assets|Requested object not found|was not built"
    FIXTURES_REQUIRED game_assets
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")
endif()
