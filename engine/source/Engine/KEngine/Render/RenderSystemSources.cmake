# The render system, its settings, callbacks, render targets, uniforms and the graphics blits (part
# of the OBJECT library KEngine).
#
# Render and Graphics register their systems: they go before GlobalScheduler in KEngine's source
# list, Render first, so that both keep their places in the registration order.
get_target_property(kengine_sources KEngine SOURCES)
list(FIND kengine_sources ${KENGINE_DIR}/GlobalScheduler.cpp scheduler_index)
list(INSERT kengine_sources ${scheduler_index} ${KENGINE_DIR}/Render/Render.cpp ${KENGINE_DIR}/Render/Graphics.cpp)
set_property(TARGET KEngine PROPERTY SOURCES ${kengine_sources})

target_sources(KEngine PRIVATE
  ${KENGINE_DIR}/Render/RenderSettings.cpp
  ${KENGINE_DIR}/Render/RenderCallbacks.cpp
  ${KENGINE_DIR}/Render/RenderData.cpp
  ${KENGINE_DIR}/Render/RenderUniforms.cpp
  ${KENGINE_DIR}/Resources/TexturePacker.cpp
)
