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
