# The debug text overlay (part of the OBJECT library KEngine).
#
# "UIDebugTextSystem" registers right before the scene-environment system and the strings storage,
# so its file goes in front of the first of those in KEngine's source list.
set(ui_dir ${KENGINE_DIR}/UI)
get_target_property(kengine_sources KEngine SOURCES)
set(ui_index -1)
set(index 0)
foreach(source ${kengine_sources})
  if(ui_index EQUAL -1 AND source MATCHES "/(SceneEnvironment|StringsStorageSystem)[^/]*\\.cpp$")
    set(ui_index ${index})
  endif()
  math(EXPR index "${index} + 1")
endforeach()
if(ui_index EQUAL -1)
  list(APPEND kengine_sources ${ui_dir}/UIDebugTextSystem.cpp)
else()
  list(INSERT kengine_sources ${ui_index} ${ui_dir}/UIDebugTextSystem.cpp)
endif()
set_property(TARGET KEngine PROPERTY SOURCES ${kengine_sources})
target_link_libraries(KEngine PUBLIC PkgConfig::IMGUI)
