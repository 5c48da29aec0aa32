# The asset database, Resources and the scene manager (part of the OBJECT library KEngine).
#
# Systems register in the order of their object files, so the registering sources go to their
# places in KEngine's source list: SceneManager before Time, Resources after it, AssetDatabase
# after Cmd. The rest is appended.
get_target_property(kengine_sources KEngine SOURCES)
list(FIND kengine_sources ${KENGINE_DIR}/TimeSystem.cpp time_index)
list(INSERT kengine_sources ${time_index} ${KENGINE_DIR}/SceneManager.cpp)
math(EXPR after_time "${time_index} + 2")
list(INSERT kengine_sources ${after_time} ${KENGINE_DIR}/Resources.cpp)
list(FIND kengine_sources ${KENGINE_DIR}/Cmd.cpp cmd_index)
math(EXPR after_cmd "${cmd_index} + 1")
list(INSERT kengine_sources ${after_cmd} ${KENGINE_DIR}/AssetDatabase.cpp)
set_property(TARGET KEngine PROPERTY SOURCES ${kengine_sources})

target_sources(KEngine PRIVATE
  ${KENGINE_DIR}/AssetLoading.cpp
  ${KENGINE_DIR}/AssetFiles.cpp
  ${KENGINE_DIR}/AssetImporterHandle.cpp
)
target_link_libraries(KEngine PUBLIC PkgConfig::PHYSFS)
