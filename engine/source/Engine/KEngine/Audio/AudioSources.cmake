# The audio subsystem on OpenAL Soft (part of the OBJECT library KEngine).
#
# "AudioSystem" and "AudioSystemInternal" register right before "PhysicsSystem", so the audio
# files go in front of the physics system's file (or, without physics, in front of the files that
# follow it) in KEngine's source list: the systems, then the clip importer and type, then the
# listener and source component types.
set(audio_dir ${KENGINE_DIR}/Audio)
kengine_insert_registering_sources("/(Physics/PhysicsSystem|ImGuiTest|Lua|UIDebugText|SceneEnvironment|StringsStorageSystem)[^/]*\\.cpp$"
  ${audio_dir}/AudioSystem.cpp
  ${audio_dir}/AudioClipImporter.cpp
  ${audio_dir}/AudioClip.cpp
  ${audio_dir}/AudioListenerComponent.cpp
  ${audio_dir}/AudioSourceComponent.cpp
)
target_link_libraries(KEngine PUBLIC OpenAL::OpenAL)

# The WAV reader needs only SDL: it lives in the core library, which the converter links too.
target_sources(KEngineCore PRIVATE ${audio_dir}/WavFile.cpp)
