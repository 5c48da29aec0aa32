# The physics subsystem on Bullet (part of the OBJECT library KEngine).
#
# "PhysicsSystem" and "MeshColliderStorageSystem" register right before the script, debug-UI and
# scene-environment systems and the strings storage, so their files go in front of the first of
# those in KEngine's source list. The rest is appended.
set(physics_dir ${KENGINE_DIR}/Physics)
kengine_insert_registering_sources("/(ImGuiTest|Lua|UIDebugText|SceneEnvironment|StringsStorageSystem)[^/]*\\.cpp$"
  ${physics_dir}/PhysicsSystem.cpp
  ${physics_dir}/MeshCollider.cpp
  ${physics_dir}/MeshColliderStorageSystem.cpp
)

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
  ${physics_dir}/PhysicsDebugDraw.cpp
)
target_link_libraries(KEngine PUBLIC PkgConfig::BULLET)

# The baked collision record needs no Bullet: it lives in the core library, which the converter
# links too.
target_sources(KEngineCore PRIVATE ${physics_dir}/MeshShapeRecord.cpp)
