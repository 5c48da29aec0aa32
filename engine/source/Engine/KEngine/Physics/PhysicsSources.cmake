# The physics subsystem on Bullet (part of the OBJECT library KEngine).
#
# "PhysicsSystem" and "MeshColliderStorageSystem" register right before the script, debug-UI and
# scene-environment systems and the strings storage, so their files go in front of the first of
# those in KEngine's source list. The rest is appended.
set(physics_dir ${KENGINE_DIR}/Physics)
get_target_property(kengine_sources KEngine SOURCES)
set(physics_index -1)
set(index 0)
foreach(source ${kengine_sources})
  if(physics_index EQUAL -1 AND source MATCHES "/(ImGuiTest|Lua|UIDebugText|SceneEnvironment|StringsStorageSystem)[^/]*\\.cpp$")
    set(physics_index ${index})
  endif()
  math(EXPR index "${index} + 1")
endforeach()
set(physics_registering
  ${physics_dir}/PhysicsSystem.cpp
  ${physics_dir}/MeshCollider.cpp
  ${physics_dir}/MeshColliderStorageSystem.cpp
)
if(physics_index EQUAL -1)
  list(APPEND kengine_sources ${physics_registering})
else()
  list(INSERT kengine_sources ${physics_index} ${physics_registering})
endif()
set_property(TARGET KEngine PROPERTY SOURCES ${kengine_sources})

target_sources(KEngine PRIVATE
  ${physics_dir}/PhysicsSettings.cpp
  ${physics_dir}/PhysicsLayers.cpp
  ${physics_dir}/PhysicsWorld.cpp
  ${physics_dir}/PhysicsQueries.cpp
  ${physics_dir}/PhysicsWorldState.cpp
  ${physics_dir}/ContactListener.cpp
  ${physics_dir}/RigidBody.cpp
  ${physics_dir}/PhysicsFacade.cpp
  ${physics_dir}/RemoveOnRenderUpdate.cpp
  ${physics_dir}/Collider.cpp
  ${physics_dir}/PrimitiveColliders.cpp
  ${physics_dir}/MeshPhysicsData.cpp
)
target_link_libraries(KEngine PUBLIC PkgConfig::BULLET)

# The baked collision record needs no Bullet: it lives in the core library, which the converter
# links too.
target_sources(KEngineCore PRIVATE ${physics_dir}/MeshShapeRecord.cpp)
