// kgfx::parseShaderBinary; a binary that parses is written again and must read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kgfx/ShaderBinary.h"

// Sends the input through parse, write and parse again, and aborts when the second parse fails or
// differs; input the first parse refuses ends the run quietly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kgfx::ShaderBinary shader;
    std::string error;
    if (!kgfx::parseShaderBinary(data, uint32_t(size), shader, error))
        return 0;
    const std::vector<uint8_t> written = kgfx::writeShaderBinary(shader);
    kgfx::ShaderBinary reread;
    // Uniforms are compared by count alone, while name, source and attributes are compared by
    // value.
    if (!kgfx::parseShaderBinary(written.data(), uint32_t(written.size()), reread, error) || reread.name != shader.name ||
        reread.source != shader.source || reread.uniforms.size() != shader.uniforms.size() ||
        reread.attributes != shader.attributes)
        abort();
    return 0;
}
