# The input system (part of the OBJECT library KEngine).
#
# "Input" registers right after "VertexLayoutSystem" and before "Graphics", so the mapping types
# and the system go in front of Graphics in KEngine's source list (in front of GlobalScheduler
# when there is no Graphics). The rest is appended.
set(input_dir ${KENGINE_DIR}/Input)
get_target_property(kengine_sources KEngine SOURCES)
set(input_registering
  ${input_dir}/InputMappings.cpp
  ${input_dir}/Input.cpp
)
list(FIND kengine_sources ${KENGINE_DIR}/Render/Graphics.cpp input_index)
if(input_index EQUAL -1)
  list(FIND kengine_sources ${KENGINE_DIR}/GlobalScheduler.cpp input_index)
endif()
if(input_index EQUAL -1)
  list(APPEND kengine_sources ${input_registering})
else()
  list(INSERT kengine_sources ${input_index} ${input_registering})
endif()
set_property(TARGET KEngine PROPERTY SOURCES ${kengine_sources})

target_sources(KEngine PRIVATE
  ${input_dir}/InputEnums.cpp
  ${input_dir}/InputSettings.cpp
  ${input_dir}/InputsState.cpp
  ${input_dir}/InputDevices.cpp
)
target_link_libraries(KEngine PUBLIC PkgConfig::IMGUI)
