# Mesh renderer components and the model scene loader (part of the OBJECT library KEngine).
target_sources(KEngine PRIVATE
  ${KENGINE_DIR}/Render/MeshRenderer.cpp
)
