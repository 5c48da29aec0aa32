#pragma once
// Textures: the loaded form of a GPU texture (one owned kgfx handle plus its
// size, mip count and cube flag), sprites (a texture and a UV rectangle), the
// texture enums and the import options of one texture.
//
// Sampler state is not kept in the object: it is baked into the GPU texture
// through the creation flags (TextureMeta::GetCreationFlags).

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include <kgfx/kgfx.h>
#include "KEngine/Color.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/StringView.h"

enum class TextureWrapMode : int32_t
{
    Repeat = 0,
    Clamp = 1,
    Mirror = 2,
    Count = 3,
};

enum class TextureSamplingMode : int32_t
{
    Linear = 0,
    Point = 1,
    Count = 2,
};

// The graphics layer's texture formats, value for value.
enum class TextureFormat : int32_t
{
    BC1, BC2, BC3, BC4, BC5, BC6H, BC7, ETC1, ETC2, ETC2A, ETC2A1, PTC12, PTC14, PTC12A, PTC14A, PTC22, PTC24,
    ATC, ATCE, ATCI, ASTC4x4, ASTC5x4, ASTC5x5, ASTC6x5, ASTC6x6, ASTC8x5, ASTC8x6, ASTC8x8, ASTC10x5, ASTC10x6,
    ASTC10x8, ASTC10x10, ASTC12x10, ASTC12x12,
    Unknown,
    R1, A8, R8, R8I, R8U, R8S, R16, R16I, R16U, R16F, R16S, R32I, R32U, R32F, RG8, RG8I, RG8U, RG8S, RG16, RG16I,
    RG16U, RG16F, RG16S, RG32I, RG32U, RG32F, RGB8, RGB8I, RGB8U, RGB8S, RGB9E5F, BGRA8, RGBA8, RGBA8I, RGBA8U,
    RGBA8S, RGBA16, RGBA16I, RGBA16U, RGBA16F, RGBA16S, RGBA32I, RGBA32U, RGBA32F, B5G6R5, R5G6B5, BGRA4, RGBA4,
    BGR5A1, RGB5A1, RGB10A2, RG11B10F,
    UnknownDepth,
    D16, D24, D24S8, D32, D16F, D24F, D32F, D0S8,
    Count,
};
static_assert(int(TextureFormat::Unknown) == 34 && int(TextureFormat::RGBA8) == 67 &&
              int(TextureFormat::UnknownDepth) == 87 && int(TextureFormat::Count) == 96);
static_assert(int(TextureFormat::RGBA8) == kgfx::TextureFormat::RGBA8 && int(TextureFormat::D32F) == kgfx::TextureFormat::D32F);

template <> ReflectedTypeBase* GetReflectedType<TextureWrapMode>();
template <> ReflectedTypeBase* GetReflectedType<TextureSamplingMode>();
template <> ReflectedTypeBase* GetReflectedType<TextureFormat>();

// Import options of one texture, read from the option file beside it.
class TextureMeta : public Object
{
    KE_REFLECTED_OBJECT()

public:
    bool hasMips = true;
    TextureFormat formatEnum = TextureFormat::RGBA8;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    TextureSamplingMode samplingMode = TextureSamplingMode::Linear;
    uint64_t flags = 0;
    bool isNormalMap = false;
    bool isLoaded = false;
    bool isSrgbIn = true;
    bool isSrgbOut = true;
    bool isCubemap = false;
    int32_t maxSize = 0;
    bool sameSizeForAllPlatforms = false;
    bool enableReadOnCPUInEditor = false;

    // Sampler bits of a wrap mode: 0, 0x2a (clamp) or 0x15 (mirror). An
    // unknown mode logs an error and gives 0.
    static uint64_t WrapModeStrToFlags(TextureWrapMode mode);
    // Filter bits of a sampling mode: 0x280 (anisotropic) or 0x540 (point).
    // An unknown mode logs an error and gives 0.
    static uint64_t SamplingModeStrToFlags(TextureSamplingMode mode);
    // flags with the wrap and filter bits of the two modes added.
    uint64_t GetCreationFlags() const;
};

// The converter's record beside a converted texture.
class TextureLibraryMeta : public Object
{
    KE_REFLECTED_OBJECT()

public:
    static constexpr int32_t currentImporterVersion = 14;

    int32_t importerVersion = 0;
    uint64_t changeDate = 0;
    uint64_t metaChangeDate = 0;
    bool isCompressed = true;
};

class AssetDatabase_BinaryImporterHandle;

class Texture : public Object
{
    KE_REFLECTED_OBJECT()

public:
    // Imports a texture of the handle's asset from its converted file at
    // sublocation + "texture" (textures embedded in models). The bytes are
    // not used: the image always comes from the cache. Empty on failure.
    static tinystl::shared_ptr<Texture> ImportTextureFromRawContainer(const uint8_t* data, size_t size,
                                                                     const ke::string_view& sublocation,
                                                                     const AssetDatabase_BinaryImporterHandle& handle,
                                                                     TextureMeta meta);

    kgfx::TextureHandle handle = kgfx::invalidHandle<kgfx::TextureHandle>();
    ke::Vector2Int size{0, 0};
    int32_t mipCount = 0;
    bool isCubemap = false;
    // The lowest alpha a draw can sample from it (any texel of any level, the sampler's border
    // included), read at load; 0 when not known. 1 for formats without alpha.
    float minSampledAlpha = 0.0f;
    // Optional CPU copy of the top level as RGBA32F texels (width * height * 4 floats).
    float* rawRGBA32F = nullptr;

    Texture() = default;
    Texture(const Texture&) = delete;
    // Releases the held handle and copy first; only assigned from textures
    // that own no handle (a reset to defaults).
    Texture& operator=(const Texture& other);
    ~Texture() override;

    int GetWidth() const { return size.x; }
    int GetHeight() const { return size.y; }
    ke::Vector2Int GetSize() const { return size; }
    int GetMipCount() const { return mipCount; }
    bool IsCubemap() const { return isCubemap; }
    // Reads a texel of the CPU copy, the position clamped to the texture; false without a copy.
    bool Sample(const ke::Vector2Int& position, Color& color) const;

private:
    void Release();
};

struct Sprite
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    tinystl::shared_ptr<Texture> texture;
    ke::Vector2 uvMin{0.0f, 0.0f};
    ke::Vector2 uvMax{1.0f, 1.0f};

    const tinystl::shared_ptr<Texture>& GetTexture() const { return texture; }
    ke::Vector2 GetUVMin() const { return uvMin; }
    ke::Vector2 GetUVMax() const { return uvMax; }
    // Size of the UV rectangle in texels; (0, 0) without a texture.
    ke::Vector2 GetSize() const;
    float GetWidth() const { return GetSize().x; }
    float GetHeight() const { return GetSize().y; }
    bool IsValid() const;
    // The Dear ImGui id of the texture: handle index | 0x10000 (0x1ffff without a texture).
    int32_t ToImguiId() const;
};
