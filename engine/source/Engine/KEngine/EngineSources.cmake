# The engine's sources, as four OBJECT libraries (so that every static registrator is linked).
#
# Registrators run in the order of the object files on the link line: the libraries in the
# order of KENGINE_OBJECT_LIBRARIES, each library's sources in the order listed here. So this file
# is the registration order of the engine's systems, scene systems and reflected types, read top
# to bottom. The game's objects come before all of these (see the executable), so its systems
# register first. tests/engine/RegistrationOrderTests.cpp pins the order.

# KEngineCore: logging, string utilities, interning, the tiny profiler, binary buffers and their
# compression, the baked collision record (which needs no Bullet), the WAV reader (which needs
# only SDL) and the script bytecode entry (which needs only LuaJIT); the converter links it.
add_library(KEngineCore OBJECT
  ${KENGINE_DIR}/Logging.cpp
  ${KENGINE_DIR}/StringUtils.cpp
  ${KENGINE_DIR}/StringsStorage.cpp
  ${KENGINE_DIR}/TinyProfiler.cpp
  ${KENGINE_DIR}/BinaryBuffer.cpp
  ${KENGINE_DIR}/Compression.cpp
  ${KENGINE_DIR}/Physics/MeshShapeRecord.cpp
  ${KENGINE_DIR}/Audio/WavFile.cpp
  ${KENGINE_DIR}/Lua/LuaBytecode.cpp
)
target_include_directories(KEngineCore PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(KEngineCore PUBLIC tinystl native_file kprof SDL2::SDL2 PkgConfig::LZ4 PkgConfig::LUAJIT)

# KEngineMath: math, geometry, colour, time.
add_library(KEngineMath OBJECT
  ${KENGINE_DIR}/Math/Vector.cpp
  ${KENGINE_DIR}/Math/Quaternion.cpp
  ${KENGINE_DIR}/Math/Matrix.cpp
  ${KENGINE_DIR}/Math/Geometry.cpp
  ${KENGINE_DIR}/Math/BxMath.cpp
  ${KENGINE_DIR}/Math/Murmur2A.cpp
  ${KENGINE_DIR}/KMath.cpp
  ${KENGINE_DIR}/Color.cpp
  ${KENGINE_DIR}/KTime.cpp
)
target_include_directories(KEngineMath PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# SDL2 only for the platform tick counter; headers stay free of it.
target_link_libraries(KEngineMath PRIVATE SDL2::SDL2)

# KEngineReflect: the run-time type model, registration, attributes, enums, the serialization
# context, the YAML object encoding, generic objects and the module registry. The built-in
# types, Object, the attributes and the math types register here, in this order.
add_library(KEngineReflect OBJECT
  ${KENGINE_DIR}/Reflect.cpp
  ${KENGINE_DIR}/Object.cpp
  ${KENGINE_DIR}/SimpleFieldAttributes.cpp
  ${KENGINE_DIR}/FunctionAttributes/FunctionAttributes.cpp
  ${KENGINE_DIR}/ReflectedTypeBase.cpp
  ${KENGINE_DIR}/SerializationContext.cpp
  ${KENGINE_DIR}/DocumentEncoding.cpp
  ${KENGINE_DIR}/Serialization.cpp
  ${KENGINE_DIR}/ReflectEnum.cpp
  ${KENGINE_DIR}/Math/MathReflection.cpp
  ${KENGINE_DIR}/GenericObject.cpp
  ${KENGINE_DIR}/YamlUtils.cpp
  ${KENGINE_DIR}/AssetNameService.cpp
  ${KENGINE_DIR}/GameLibraryStaticStorage.cpp
)
target_include_directories(KEngineReflect PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(KEngineReflect PUBLIC KEngineMath KEngineCore kyaml tinystl enum_names)

# KEngine: the engine core, scenes, assets and everything above.
add_library(KEngine OBJECT
  # The files that register systems, in the systems' registration order; each line's comment
  # names what the file registers. The commented-out places are where the later subsystems'
  # files go.
  ${KENGINE_DIR}/Audio/AudioSystem.cpp                   # AudioSystem, AudioSystemInternal
  ${KENGINE_DIR}/Physics/PhysicsSystem.cpp               # PhysicsSystem
  ${KENGINE_DIR}/Physics/MeshCollider.cpp
  ${KENGINE_DIR}/Physics/MeshColliderStorageSystem.cpp   # MeshColliderStorageSystem
  ${KENGINE_DIR}/UI/ImGuiTestSystem.cpp                  # ImGuiTestSystem
  ${KENGINE_DIR}/Lua/LuaSystem.cpp                       # LuaSystem
  ${KENGINE_DIR}/UI/UIDebugTextSystem.cpp                # UIDebugTextSystem
  ${KENGINE_DIR}/UI/UISystem.cpp                         # scene system UISystem
  ${KENGINE_DIR}/UI/UIComponents.cpp
  ${KENGINE_DIR}/Render/SceneEnvironment.cpp            # SceneEnvironmentSystem
  ${KENGINE_DIR}/StringsStorageSystem.cpp                # StringsStorageSystem
  ${KENGINE_DIR}/Render/ShadowmapBuffer.cpp             # ShadowmapBufferSystem
  ${KENGINE_DIR}/Render/ShadowRenderer.cpp
  ${KENGINE_DIR}/SceneManager.cpp                        # SceneManager
  ${KENGINE_DIR}/TimeSystem.cpp                          # Time; scene system SceneTime
  ${KENGINE_DIR}/Resources/Resources.cpp                 # Resources
  ${KENGINE_DIR}/Render/RenderEvents.cpp                 # RenderEvents
  ${KENGINE_DIR}/Render/Render.cpp                       # Render
  ${KENGINE_DIR}/Render/ParticleSystem.cpp               # scene system ParticleSystem; ParticleSystemLayout
  ${KENGINE_DIR}/Resources/VertexLayouts.cpp             # VertexLayoutSystem
  ${KENGINE_DIR}/Input/InputMappings.cpp
  ${KENGINE_DIR}/Input/Input.cpp                         # Input
  ${KENGINE_DIR}/Input/SceneInput.cpp                    # scene system SceneInput
  ${KENGINE_DIR}/Input/GlobalInputsState.cpp             # scene system GlobalInputsState
  ${KENGINE_DIR}/Render/Graphics.cpp                     # Graphics
  ${KENGINE_DIR}/Render/GameplayRenderData.cpp           # scene system GameplayRenderData
  ${KENGINE_DIR}/GlobalScheduler.cpp                     # GlobalScheduler
  ${KENGINE_DIR}/Engine.cpp                              # Engine
  ${KENGINE_DIR}/Render/DecalSystem.cpp                  # DecalSystem
  ${KENGINE_DIR}/Render/Decal.cpp                        # scene system DecalAmountLimiterSystem
  ${KENGINE_DIR}/Render/DecalAmountLimiter.cpp
  ${KENGINE_DIR}/DbgVars.cpp                             # DbgVarsSystem
  ${KENGINE_DIR}/CompressionSystem.cpp                   # CompressionSystem
  ${KENGINE_DIR}/Cmd.cpp                                 # Cmd
  ${KENGINE_DIR}/Resources/AssetDatabase.cpp             # AssetDatabase

  # The engine core.
  ${KENGINE_DIR}/System.cpp
  ${KENGINE_DIR}/SystemsManager.cpp
  ${KENGINE_DIR}/EngineImpl.cpp
  ${KENGINE_DIR}/EngineHooks.cpp
  ${KENGINE_DIR}/Config.cpp
  ${KENGINE_DIR}/YamlErrors.cpp
  ${KENGINE_DIR}/GameLibrary.cpp
  ${KENGINE_DIR}/GameLibrariesManager.cpp
  ${KENGINE_DIR}/Dbg.cpp

  # The scene model.
  ${KENGINE_DIR}/SceneSystem.cpp
  ${KENGINE_DIR}/Component.cpp
  ${KENGINE_DIR}/ComponentsUpdateSet.cpp
  ${KENGINE_DIR}/GameObject.cpp
  ${KENGINE_DIR}/Transform.cpp
  ${KENGINE_DIR}/Prefab.cpp
  ${KENGINE_DIR}/Scene.cpp

  # Meshes, animations, textures, atlases and their cache-file readers.
  ${KENGINE_DIR}/Resources/Texture.cpp
  ${KENGINE_DIR}/Resources/Mesh.cpp
  ${KENGINE_DIR}/Resources/MeshAssetReader.cpp
  ${KENGINE_DIR}/Resources/MeshAssetImporter.cpp
  ${KENGINE_DIR}/Resources/Animation.cpp
  ${KENGINE_DIR}/Resources/SharedAnimationSamples.cpp
  ${KENGINE_DIR}/Resources/TextureReader.cpp
  ${KENGINE_DIR}/Resources/TextureImporter.cpp
  ${KENGINE_DIR}/Resources/TextureRectPacker.cpp

  # The asset database's loading, files, importer handle and editor services.
  ${KENGINE_DIR}/Resources/AssetLoading.cpp
  ${KENGINE_DIR}/Resources/AssetFiles.cpp
  ${KENGINE_DIR}/Resources/AssetImporterHandle.cpp
  ${KENGINE_DIR}/Resources/AssetEditorServices.cpp

  # Shaders, their importer, shader parameters, materials, render presets, the default render
  # assets; the render system's settings, callbacks, render data, uniforms and the atlas.
  ${KENGINE_DIR}/Render/Shader.cpp
  ${KENGINE_DIR}/Render/ShaderImporter.cpp
  ${KENGINE_DIR}/Render/ShaderParameters.cpp
  ${KENGINE_DIR}/Render/Material.cpp
  ${KENGINE_DIR}/Render/RenderPreset.cpp
  ${KENGINE_DIR}/Render/DefaultRenderAssets.cpp
  ${KENGINE_DIR}/Render/RenderSettings.cpp
  ${KENGINE_DIR}/Render/RenderCallbacks.cpp
  ${KENGINE_DIR}/Render/RenderData.cpp
  ${KENGINE_DIR}/Render/RenderUniforms.cpp
  ${KENGINE_DIR}/Resources/TexturePacker.cpp

  # Light and camera components.
  ${KENGINE_DIR}/Render/Light.cpp
  ${KENGINE_DIR}/Render/Camera.cpp

  # Particle curves and emitters (the emitter's file registers the curve types too).
  ${KENGINE_DIR}/Render/ParticleCurves.cpp
  ${KENGINE_DIR}/Render/ParticleEmitter.cpp

  # The render debugging component.
  ${KENGINE_DIR}/Render/RenderDebugging.cpp

  # The scene draw: passes, light lists and mesh drawing.
  ${KENGINE_DIR}/Render/RenderScene.cpp
  ${KENGINE_DIR}/Render/RenderLights.cpp
  ${KENGINE_DIR}/Render/RenderDecals.cpp
  ${KENGINE_DIR}/Render/RenderMeshes.cpp

  # Physics on Bullet.
  ${KENGINE_DIR}/Physics/PhysicsSettings.cpp
  ${KENGINE_DIR}/Physics/PhysicsLayers.cpp
  ${KENGINE_DIR}/Physics/PhysicsWorld.cpp
  ${KENGINE_DIR}/Physics/ContactSolver.cpp
  ${KENGINE_DIR}/Physics/PhysicsQueries.cpp
  ${KENGINE_DIR}/Physics/PhysicsWorldState.cpp
  ${KENGINE_DIR}/Physics/ContactListener.cpp
  ${KENGINE_DIR}/Physics/RigidBody.cpp
  ${KENGINE_DIR}/Physics/PhysicsFacade.cpp
  ${KENGINE_DIR}/Physics/RemoveOnRenderUpdate.cpp
  ${KENGINE_DIR}/Physics/Collider.cpp
  ${KENGINE_DIR}/Physics/PrimitiveColliders.cpp
  ${KENGINE_DIR}/Physics/MeshPhysicsData.cpp
  ${KENGINE_DIR}/Physics/PhysicsDebugDraw.cpp
  ${KENGINE_DIR}/Physics/ContactTracker.cpp
  ${KENGINE_DIR}/Physics/ShapeCasts.cpp

  # Mesh renderer components and the model scene loader, whose records register before it.
  ${KENGINE_DIR}/Render/MeshRenderer.cpp
  ${KENGINE_DIR}/Resources/BlenderSceneLoader.cpp

  # Input's enums, settings, state and devices.
  ${KENGINE_DIR}/Input/InputEnums.cpp
  ${KENGINE_DIR}/Input/InputSettings.cpp
  ${KENGINE_DIR}/Input/InputsState.cpp
  ${KENGINE_DIR}/Input/InputDevices.cpp
  ${KENGINE_DIR}/Input/InputRecordFile.cpp

  # Audio clips, their importer and the listener and source components, registered in this order.
  ${KENGINE_DIR}/Audio/AudioClipImporter.cpp
  ${KENGINE_DIR}/Audio/AudioClip.cpp
  ${KENGINE_DIR}/Audio/AudioListenerComponent.cpp
  ${KENGINE_DIR}/Audio/AudioSourceComponent.cpp

  # Scripting on LuaJIT: the machine's guard and sandbox, modules, the binding of reflected types,
  # the script asset and its importer, and the script component.
  ${KENGINE_DIR}/Lua/LuaGuard.cpp
  ${KENGINE_DIR}/Lua/LuaSandbox.cpp
  ${KENGINE_DIR}/Lua/LuaModules.cpp
  ${KENGINE_DIR}/Lua/LuaVector.cpp
  ${KENGINE_DIR}/Lua/LuaUserData.cpp
  ${KENGINE_DIR}/Lua/LuaObjectRef.cpp
  ${KENGINE_DIR}/Lua/LuaReflect.cpp
  ${KENGINE_DIR}/Lua/LuaReflectConversion.cpp
  ${KENGINE_DIR}/Lua/LuaScript.cpp
  ${KENGINE_DIR}/Lua/LuaComponent.cpp
  ${KENGINE_DIR}/Lua/LuaProfiler.cpp
  ${KENGINE_DIR}/Lua/LuaBindingsFile.cpp

  # Instanced mesh renderers, whose component type registers after the script types.
  ${KENGINE_DIR}/Render/InstancedMeshRenderer.cpp
)
target_include_directories(KEngine PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(KEngine PUBLIC KEngineReflect KEngineMath KEngineCore kyaml kprof kgfx kgfx_extras SDL2::SDL2
  PkgConfig::PHYSFS meshoptimizer::meshoptimizer PkgConfig::BULLET PkgConfig::IMGUI imgui_ext imgui_lua_bindings OpenAL::OpenAL)

# Every engine object library, in link (registration) order. Executables and test executables
# link these: objects of OBJECT libraries only reach direct dependants.
set(KENGINE_OBJECT_LIBRARIES KEngineCore KEngineMath KEngineReflect KEngine CACHE INTERNAL "")
