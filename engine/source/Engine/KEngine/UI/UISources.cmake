# The debug text overlay (part of the OBJECT library KEngine).
#
# "UIDebugTextSystem" registers right before the scene-environment system and the strings storage,
# so its file goes in front of the first of those in KEngine's source list.
set(ui_dir ${KENGINE_DIR}/UI)
kengine_insert_registering_sources("/(SceneEnvironment|StringsStorageSystem)[^/]*\\.cpp$"
  ${ui_dir}/UIDebugTextSystem.cpp)
target_link_libraries(KEngine PUBLIC PkgConfig::IMGUI)
