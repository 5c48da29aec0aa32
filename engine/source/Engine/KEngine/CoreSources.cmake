# KEngineCore: logging, string utilities, interning, the tiny profiler,
# binary buffers and their compression.
add_library(KEngineCore OBJECT
  ${KENGINE_DIR}/Logging.cpp
  ${KENGINE_DIR}/StringUtils.cpp
  ${KENGINE_DIR}/StringsStorage.cpp
  ${KENGINE_DIR}/TinyProfiler.cpp
  ${KENGINE_DIR}/BinaryBuffer.cpp
  ${KENGINE_DIR}/Compression.cpp
)
target_include_directories(KEngineCore PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(KEngineCore PUBLIC tinystl kprof SDL2::SDL2 PkgConfig::LZ4)
