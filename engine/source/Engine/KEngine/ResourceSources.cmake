# Meshes, vertex layouts, animations, textures, sprites, atlases and their cache-file readers
# (part of the OBJECT library KEngine).
target_sources(KEngine PRIVATE
  ${KENGINE_DIR}/VertexLayouts.cpp
  ${KENGINE_DIR}/Texture.cpp
  ${KENGINE_DIR}/Mesh.cpp
  ${KENGINE_DIR}/MeshAssetReader.cpp
  ${KENGINE_DIR}/MeshAssetImporter.cpp
  ${KENGINE_DIR}/Animation.cpp
  ${KENGINE_DIR}/TextureReader.cpp
  ${KENGINE_DIR}/TextureImporter.cpp
  ${KENGINE_DIR}/TextureRectPacker.cpp
)
target_link_libraries(KEngine PUBLIC meshoptimizer::meshoptimizer)
