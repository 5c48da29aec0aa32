# The script host on LuaJIT (part of the OBJECT library KEngine).
#
# "LuaSystem" registers right after the test-engine system and before the debug-text and
# scene-environment systems and the strings storage, so its file goes in front of the first of
# those in KEngine's source list. The rest is appended.
set(lua_dir ${KENGINE_DIR}/Lua)
kengine_insert_registering_sources("/(UIDebugText|SceneEnvironment|StringsStorageSystem)[^/]*\\.cpp$"
  ${lua_dir}/LuaSystem.cpp
)

target_sources(KEngine PRIVATE
  ${lua_dir}/LuaModules.cpp
  ${lua_dir}/LuaSandbox.cpp
  ${lua_dir}/LuaGuard.cpp
  ${lua_dir}/LuaVector.cpp
  ${lua_dir}/LuaUserData.cpp
  ${lua_dir}/LuaObjectRef.cpp
  ${lua_dir}/LuaReflect.cpp
  ${lua_dir}/LuaReflectConversion.cpp
  ${lua_dir}/LuaScript.cpp
  ${lua_dir}/LuaComponent.cpp
)

# The bytecode entry format needs only LuaJIT: it lives in the core library, which the converter
# links too.
target_sources(KEngineCore PRIVATE ${lua_dir}/LuaBytecode.cpp)
target_link_libraries(KEngineCore PUBLIC PkgConfig::LUAJIT)
