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
