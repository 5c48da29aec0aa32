# Light and camera components (part of the OBJECT library KEngine).
target_sources(KEngine PRIVATE
  ${KENGINE_DIR}/Render/Light.cpp
  ${KENGINE_DIR}/Render/Camera.cpp
)
