# The engine core (OBJECT library KEngine), the built-in test suite and the executable `Kelmir`.
#
# Static registrators run in the order of the object files on the link line, so the sources that
# register systems are listed in the systems' registration order. Later subsystems add their
# sources at the marked places: scene manager and assets before Time, rendering and input after
# it, physics, audio and scripting before the strings storage, the test-engine system with them.
add_library(KEngine OBJECT
  # registering systems, in registration order
  ${KENGINE_DIR}/StringsStorageSystem.cpp
  ${KENGINE_DIR}/TimeSystem.cpp
  ${KENGINE_DIR}/GlobalScheduler.cpp
  ${KENGINE_DIR}/Engine.cpp
  ${KENGINE_DIR}/DbgVars.cpp
  ${KENGINE_DIR}/CompressionSystem.cpp
  ${KENGINE_DIR}/Cmd.cpp
  # the rest of the core
  ${KENGINE_DIR}/System.cpp
  ${KENGINE_DIR}/SystemsManager.cpp
  ${KENGINE_DIR}/EngineImpl.cpp
  ${KENGINE_DIR}/EngineHooks.cpp
  ${KENGINE_DIR}/Config.cpp
  ${KENGINE_DIR}/YamlErrors.cpp
  ${KENGINE_DIR}/GameLibrary.cpp
  ${KENGINE_DIR}/GameLibrariesManager.cpp
  ${KENGINE_DIR}/Dbg.cpp
)
target_include_directories(KEngine PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(KEngine PUBLIC KEngineReflect KEngineMath KEngineCore kyaml kprof kgfx kgfx_extras SDL2::SDL2)

# Every engine object library, in link (registration) order. Executables and test executables
# link these: objects of OBJECT libraries only reach direct dependants.
set(KENGINE_OBJECT_LIBRARIES KEngineCore KEngineMath KEngineReflect KEngine CACHE INTERNAL "")

if(NOT KELMIR_SANITIZE)
  # The built-in test suite: Catch2's implementation, the harness and the engine cases. It lives
  # only in the executable; the project's test executables bring their own Catch2 main.
  add_library(KEngineBuiltinTests OBJECT
    ${KENGINE_DIR}/Main.cpp
    ${KENGINE_DIR}/Tests/TestRunner.cpp
    ${KENGINE_DIR}/Tests/EngineTests.cpp
  )
  target_link_libraries(KEngineBuiltinTests PUBLIC KEngine Catch2::Catch2)
  target_compile_definitions(KEngineBuiltinTests PRIVATE CATCH_CONFIG_ENABLE_BENCHMARKING)

  add_executable(Kelmir ${CMAKE_CURRENT_SOURCE_DIR}/EngineExeMain.cpp)
  # The game's objects come first: its systems register before the engine's. The game is defined
  # after the engine, hence the generator expression.
  target_link_libraries(Kelmir PRIVATE $<TARGET_NAME_IF_EXISTS:Gloamrun> ${KENGINE_OBJECT_LIBRARIES}
    KEngineBuiltinTests)

  # Each built-in case in its own process, from a scratch working directory (the suite removes
  # "library" there).
  set(KELMIR_BUILTIN_CASES "Engine Startup headless" "Open engine without config" "Reload engine" "Cfg params")
  foreach(case ${KELMIR_BUILTIN_CASES})
    string(MAKE_C_IDENTIFIER "${case}" case_dir)
    set(work_dir ${CMAKE_BINARY_DIR}/builtin-tests/${case_dir})
    file(MAKE_DIRECTORY ${work_dir})
    add_test(NAME "builtin.${case}" COMMAND Kelmir --run-all-tests "${case}" WORKING_DIRECTORY ${work_dir})
    set_tests_properties("builtin.${case}" PROPERTIES
      ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")
  endforeach()

  # The executable's command-line entry: a normal run with a frame count, and the test switches.
  function(kelmir_add_exe_test name pass_regex)
    set(work_dir ${CMAKE_BINARY_DIR}/builtin-tests/exe-${name})
    file(MAKE_DIRECTORY ${work_dir})
    add_test(NAME "Kelmir.${name}" COMMAND Kelmir ${ARGN} WORKING_DIRECTORY ${work_dir})
    set_tests_properties("Kelmir.${name}" PROPERTIES PASS_REGULAR_EXPRESSION "${pass_regex}"
      ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")
  endfunction()
  kelmir_add_exe_test(quit "Engine Inited.*Engine Term started.*Engine Terminated" headless=true --quit 3)
  kelmir_add_exe_test(list-tests "Open engine without config.*Reload engine.*Cfg params" --list-tests)
  kelmir_add_exe_test(run-all-tests-not-first "Engine Inited" headless=true --run-all-tests --quit)
  kelmir_add_exe_test(skip-benchmarks "All tests passed" --run-all-tests "empty engine benchmark" --skip-benchmarks)
  # The game's own configuration opens the statically linked "Gloamrun".
  add_test(NAME Kelmir.game-config
    COMMAND Kelmir headless=true --setcfg enableSettingsSave false --quit 1
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/assets)
  set_tests_properties(Kelmir.game-config PROPERTIES PASS_REGULAR_EXPRESSION "Engine Terminated"
    FAIL_REGULAR_EXPRESSION "Failed to load lib"
    FIXTURES_REQUIRED game_assets
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")
endif()
# The scene model's sources join KEngine from their own file.
if(EXISTS ${KENGINE_DIR}/SceneSources.cmake)
  include(${KENGINE_DIR}/SceneSources.cmake)
endif()
include(${KENGINE_DIR}/ResourceSources.cmake)
# The asset database, Resources and the scene manager join KEngine from their own file.
include(${KENGINE_DIR}/AssetSources.cmake)
# Static registrators run in source order: puts the given registering sources in front of the
# first KEngine source whose path matches `before_regex`, or appends them when none matches.
function(kengine_insert_registering_sources before_regex)
  get_target_property(sources KEngine SOURCES)
  set(at -1)
  set(index 0)
  foreach(source ${sources})
    if(at EQUAL -1 AND source MATCHES "${before_regex}")
      set(at ${index})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  if(at EQUAL -1)
    list(APPEND sources ${ARGN})
  else()
    list(INSERT sources ${at} ${ARGN})
  endif()
  set_property(TARGET KEngine PROPERTY SOURCES ${sources})
endfunction()

# Rendering, physics and the model scene loader join KEngine from their own files, in this order.
foreach(sources Render/ShaderSources Render/RenderSystemSources Render/SceneViewSources Physics/PhysicsSources ModelSceneSources
    Input/InputSources UI/UISources Lua/LuaSources)
  if(EXISTS ${KENGINE_DIR}/${sources}.cmake)
    include(${KENGINE_DIR}/${sources}.cmake)
  endif()
endforeach()
