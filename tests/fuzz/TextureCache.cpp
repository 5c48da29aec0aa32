// The engine's reader of converted textures over the graphics layer's Noop backend. The first
// byte holds the options: bit 0 the LZ4 envelope, bit 1 a cube map, bit 2 mips.
#include <cstdint>
#include <cstdlib>

#include "kgfx/kgfx.h"
#include "KEngine/BinaryBuffer.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Resources/Texture.h"
#include "KEngine/Resources/TextureReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        GameLibraryStaticStorage::Get().Init();
        kgfx::Init init;
        init.type = kgfx::RendererType::Noop;
        return kgfx::init(init);
    }();
    if (!started)
        abort();
    if (size == 0)
        return 0;
    BinaryBuffer file;
    file.Write(data + 1, size - 1);
    TextureMeta meta;
    meta.isCubemap = (data[0] & 2) != 0;
    meta.hasMips = (data[0] & 4) != 0;
    Texture texture;
    const char* reason = nullptr;
    LoadTextureImage(file, (data[0] & 1) != 0, meta, texture, reason);
    kgfx::frame();
    return 0;
}
