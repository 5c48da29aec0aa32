# The scene model: scenes, scene systems, components and their update sets, game objects,
# transforms and prefabs (part of the OBJECT library KEngine).
target_sources(KEngine PRIVATE
  ${KENGINE_DIR}/SceneSystem.cpp
  ${KENGINE_DIR}/Component.cpp
  ${KENGINE_DIR}/ComponentsUpdateSet.cpp
  ${KENGINE_DIR}/GameObject.cpp
  ${KENGINE_DIR}/Transform.cpp
  ${KENGINE_DIR}/Prefab.cpp
  ${KENGINE_DIR}/Scene.cpp
)

# The built-in cases of the scene model, each in its own process from a scratch working directory.
if(TARGET KEngineBuiltinTests)
  target_sources(KEngineBuiltinTests PRIVATE ${KENGINE_DIR}/Tests/SceneTests.cpp)
  foreach(case "Add game object to scene" "scene operations benchmark")
    string(MAKE_C_IDENTIFIER "${case}" case_dir)
    set(work_dir ${CMAKE_BINARY_DIR}/builtin-tests/${case_dir})
    file(MAKE_DIRECTORY ${work_dir})
    add_test(NAME "builtin.${case}" COMMAND Kelmir --run-all-tests "${case}" --skip-benchmarks WORKING_DIRECTORY ${work_dir})
    set_tests_properties("builtin.${case}" PROPERTIES
      ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")
  endforeach()
endif()
