# KEngineReflect: the run-time type model, registration, attributes, enums,
# the serialization context, the YAML object encoding, generic objects and the
# module registry. Registration order is the order of these sources.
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
target_link_libraries(KEngineReflect PUBLIC KEngineMath KEngineCore kyaml tinystl)
if(TARGET enum_names)
  target_link_libraries(KEngineReflect PUBLIC enum_names)
endif()
