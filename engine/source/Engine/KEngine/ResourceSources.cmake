# Meshes, vertex layouts, animations, textures, sprites, atlases and their cache-file readers
# (part of the OBJECT library KEngine).
target_sources(KEngine PRIVATE
  ${KENGINE_DIR}/Resources/VertexLayouts.cpp
  ${KENGINE_DIR}/Resources/Texture.cpp
  ${KENGINE_DIR}/Resources/Mesh.cpp
  ${KENGINE_DIR}/Resources/MeshAssetReader.cpp
  ${KENGINE_DIR}/Resources/MeshAssetImporter.cpp
  ${KENGINE_DIR}/Resources/Animation.cpp
  ${KENGINE_DIR}/Resources/TextureReader.cpp
  ${KENGINE_DIR}/Resources/TextureImporter.cpp
  ${KENGINE_DIR}/Resources/TextureRectPacker.cpp
)
target_link_libraries(KEngine PUBLIC meshoptimizer::meshoptimizer)
