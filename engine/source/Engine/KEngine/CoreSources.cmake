add_library(KEngineCore OBJECT
  ${KENGINE_DIR}/Logging.cpp
)
target_include_directories(KEngineCore PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(KEngineCore PUBLIC tinystl)
