# Mesh renderer components and the model scene loader (part of the OBJECT library KEngine).
# The loader's records register before the loader, in this order.
target_sources(KEngine PRIVATE
  ${KENGINE_DIR}/Render/MeshRenderer.cpp
  ${KENGINE_DIR}/Resources/BlenderSceneLoader.cpp
)
