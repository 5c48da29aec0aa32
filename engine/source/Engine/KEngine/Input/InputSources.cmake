# The input system (part of the OBJECT library KEngine).
#
# "Input" registers right after "VertexLayoutSystem" and before "Graphics", so the mapping types
# and the system go in front of Graphics in KEngine's source list (in front of GlobalScheduler
# when there is no Graphics). The rest is appended.
set(input_dir ${KENGINE_DIR}/Input)
kengine_insert_registering_sources("/(Render/Graphics|GlobalScheduler)\\.cpp$"
  ${input_dir}/InputMappings.cpp
  ${input_dir}/Input.cpp
)

target_sources(KEngine PRIVATE
  ${input_dir}/InputEnums.cpp
  ${input_dir}/InputSettings.cpp
  ${input_dir}/InputsState.cpp
  ${input_dir}/InputDevices.cpp
)
target_link_libraries(KEngine PUBLIC PkgConfig::IMGUI)
