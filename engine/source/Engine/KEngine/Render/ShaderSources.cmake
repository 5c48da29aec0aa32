# Shaders, their compiled-library importer, shader parameters, materials, render presets and the
# default render assets (part of the OBJECT library KEngine).
target_sources(KEngine PRIVATE
  ${KENGINE_DIR}/Render/Shader.cpp
  ${KENGINE_DIR}/Render/ShaderImporter.cpp
  ${KENGINE_DIR}/Render/ShaderParameters.cpp
  ${KENGINE_DIR}/Render/Material.cpp
  ${KENGINE_DIR}/Render/RenderPreset.cpp
  ${KENGINE_DIR}/Render/DefaultRenderAssets.cpp
)
