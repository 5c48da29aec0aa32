#include "Backend.h"
namespace kgfx { std::unique_ptr<Backend> createGlBackend() { return nullptr; } }
