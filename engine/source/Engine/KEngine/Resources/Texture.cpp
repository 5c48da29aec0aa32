/*
 * Describes the texture types to the reflection system, turns import options into sampler flags,
 * and manages the GPU handle and CPU texels that a Texture owns. Release is the one place here
 * where both are freed, and the destructor and assignment go through it. A Sprite only shares its
 * texture and works out its size and ImGui id from it on request. The registrators at the end run
 * during static initialization and make the descriptions known by calling the functions above.
 */
#include "KEngine/Resources/Texture.h"

#include <algorithm>
#include "KEngine/Logging.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Render/Render.h"
#include "KEngine/ReflectEnum.h"

template <> ReflectedTypeBase* GetReflectedType<TextureWrapMode>()
{
    return GetEnumDescription<TextureWrapMode, false>("TextureWrapMode");
}

template <> ReflectedTypeBase* GetReflectedType<TextureSamplingMode>()
{
    return GetEnumDescription<TextureSamplingMode, false>("TextureSamplingMode");
}

template <> ReflectedTypeBase* GetReflectedType<TextureFormat>()
{
    return GetEnumDescription<TextureFormat, false>("TextureFormat");
}

ReflectedTypeBase* TextureMeta::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<TextureMeta>(staticType, "TextureMeta", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<TextureMeta, Object>(t);
        // isLoaded is left out of this list on purpose of its role: it is a state the importer
        // sets after reading the options, not an option itself.
        ReflectUtils::AddVar(t, "hasMips", &TextureMeta::hasMips);
        ReflectUtils::AddVar(t, "wrapMode", &TextureMeta::wrapMode);
        ReflectUtils::AddVar(t, "formatEnum", &TextureMeta::formatEnum);
        ReflectUtils::AddVar(t, "flags", &TextureMeta::flags);
        ReflectUtils::AddVar(t, "isNormalMap", &TextureMeta::isNormalMap);
        ReflectUtils::AddVar(t, "samplingMode", &TextureMeta::samplingMode);
        ReflectUtils::AddVar(t, "isCubemap", &TextureMeta::isCubemap);
        ReflectUtils::AddVar(t, "isSrgbIn", &TextureMeta::isSrgbIn);
        ReflectUtils::AddVar(t, "isSrgbOut", &TextureMeta::isSrgbOut);
        ReflectUtils::AddVar(t, "maxSize", &TextureMeta::maxSize);
        ReflectUtils::AddVar(t, "sameSizeForAllPlatforms", &TextureMeta::sameSizeForAllPlatforms);
        ReflectUtils::AddVar(t, "enableReadOnCPUInEditor", &TextureMeta::enableReadOnCPUInEditor);
    });
}

uint64_t TextureMeta::WrapModeStrToFlags(TextureWrapMode mode)
{
    switch (mode)
    {
    // Repeat needs no bits, so the 0 returned for an unknown mode behaves as Repeat.
    case TextureWrapMode::Repeat: return 0;
    case TextureWrapMode::Clamp: return KGFX_SAMPLER_UVW_CLAMP;
    case TextureWrapMode::Mirror: return KGFX_SAMPLER_UVW_MIRROR;
    // Reached by Count and by integers outside the enum, which a cast or stored data can produce.
    default: break;
    }
    Log(LogLevel::Error, "Unknown wrapMode '%d'", int(mode));
    return 0;
}

uint64_t TextureMeta::SamplingModeStrToFlags(TextureSamplingMode mode)
{
    switch (mode)
    {
    // Only the minify and magnify filters are set; the mip filter bits stay at their default.
    case TextureSamplingMode::Linear: return KGFX_SAMPLER_MIN_ANISOTROPIC | KGFX_SAMPLER_MAG_ANISOTROPIC;
    case TextureSamplingMode::Point: return KGFX_SAMPLER_POINT;
    default: break;
    }
    Log(LogLevel::Error, "Unknown samplingMode '%d'", int(mode));
    return 0;
}

uint64_t TextureMeta::GetCreationFlags() const
{
    // With flags 0, Mirror and Point give 0x15 | 0x540 = 0x555. Bits are only added, so storing
    // the result back in flags and calling again with the same modes gives the same value, but
    // changing a mode afterwards would leave the old mode's bits in place.
    return flags | WrapModeStrToFlags(wrapMode) | SamplingModeStrToFlags(samplingMode);
}

ReflectedTypeBase* TextureLibraryMeta::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<TextureLibraryMeta>(staticType, "TextureLibraryMeta", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<TextureLibraryMeta, Object>(t);
        ReflectUtils::AddVar(t, "importerVersion", &TextureLibraryMeta::importerVersion);
        ReflectUtils::AddVar(t, "changeDate", &TextureLibraryMeta::changeDate);
        ReflectUtils::AddVar(t, "metaChangeDate", &TextureLibraryMeta::metaChangeDate);
        ReflectUtils::AddVar(t, "isCompressed", &TextureLibraryMeta::isCompressed);
    });
}

ReflectedTypeBase* Texture::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Texture>(staticType, "Texture", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<Texture, Object>(t);
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetSize", types<ke::Vector2Int, Texture>{}, &Texture::GetSize));
    });
}

// The handle value is copied without making a second texture, so a source with a valid handle
// would leave two objects destroying the same one. The CPU copy is not taken over, and the Object
// base is not assigned, so its state stays as it was.
Texture& Texture::operator=(const Texture& other)
{
    // Without this check, self-assignment would release the handle and then copy the emptied
    // fields.
    if (this == &other)
        return *this;
    Release();
    handle = other.handle;
    size = other.size;
    mipCount = other.mipCount;
    isCubemap = other.isCubemap;
    minSampledAlpha = other.minSampledAlpha;
    rawRGBA32F = nullptr;
    return *this;
}

Texture::~Texture()
{
    Release();
}

void Texture::Release()
{
    // Unregistering comes first, while the handle still names a live texture. Render may already
    // be gone at exit, hence the null test.
    if (Render* render = Render::Get(); render && kgfx::isValid(handle))
        render->DbgUnregisterTexture(handle);
    // After the graphics layer has shut down its own teardown freed the handle.
    if (kgfx::isValid(handle) && kgfx::getCaps() != nullptr)
        kgfx::destroy(handle);
    // Resetting both members makes a second call harmless, as when assignment is later followed by
    // the destructor. Size, mip count and the other fields keep their values.
    handle = kgfx::invalidHandle<kgfx::TextureHandle>();
    delete[] rawRGBA32F;
    rawRGBA32F = nullptr;
}

bool Texture::Sample(const ke::Vector2Int& position, Color& color) const
{
    // The size test also protects the clamps below, which need an upper bound of at least 0. On
    // failure `color` is left untouched.
    if (rawRGBA32F == nullptr || size.x <= 0 || size.y <= 0)
        return false;
    const int x = std::clamp(position.x, 0, size.x - 1);
    const int y = std::clamp(position.y, 0, size.y - 1);
    // Rows are stored one after another with four floats per texel: in a texture 4 wide, position
    // (1, 2) starts at float (2 * 4 + 1) * 4 = 36. Widening before the multiplication avoids int
    // overflow on large images.
    const float* texel = rawRGBA32F + (size_t(y) * size_t(size.x) + size_t(x)) * 4;
    color = Color(texel[0], texel[1], texel[2], texel[3]);
    return true;
}

ReflectedTypeBase* Sprite::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    // No parent type is set because Sprite is a plain struct, not an Object.
    return ReflectUtils::DescribeType<Sprite>(staticType, "Sprite", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "texture", &Sprite::texture);
        ReflectUtils::AddVar(t, "uvMin", &Sprite::uvMin);
        ReflectUtils::AddVar(t, "uvMax", &Sprite::uvMax);
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetSize", types<ke::Vector2, Sprite>{}, &Sprite::GetSize));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetWidth", types<float, Sprite>{}, &Sprite::GetWidth));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetHeight", types<float, Sprite>{}, &Sprite::GetHeight));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("ToImguiId", types<int32_t, Sprite>{}, &Sprite::ToImguiId));
    });
}

ke::Vector2 Sprite::GetSize() const
{
    if (!texture)
        return {0.0f, 0.0f};
    // On a 256 x 128 texture, UVs from (0.25, 0) to (0.75, 0.5) give 128 x 64. A flipped
    // rectangle, with uvMax below uvMin, gives a negative size.
    return {(uvMax.x - uvMin.x) * float(texture->size.x), (uvMax.y - uvMin.y) * float(texture->size.y)};
}

bool Sprite::IsValid() const
{
    return texture && kgfx::isValid(texture->handle);
}

int32_t Sprite::ToImguiId() const
{
    constexpr int32_t alphaBlendFlag = 0x10000;
    const uint16_t index = texture ? texture->handle.idx : kgfx::invalidHandle<kgfx::TextureHandle>().idx;
    // The handle index fills the low 16 bits and the flag is the bit just above, so neither
    // disturbs the other: index 5 gives 0x10005.
    return int32_t(index) | alphaBlendFlag;
}

// Each description hangs on a static inside its own function, so these lines do not depend on the
// order in which source files are initialized.
static TypeRegistrator textureWrapModeRegistrator(GetReflectedType<TextureWrapMode>());
static TypeRegistrator textureSamplingModeRegistrator(GetReflectedType<TextureSamplingMode>());
static TypeRegistrator textureFormatRegistrator(GetReflectedType<TextureFormat>());
static TypeRegistrator textureMetaRegistrator(TextureMeta::TypeOf());
static TypeRegistrator textureLibraryMetaRegistrator(TextureLibraryMeta::TypeOf());
static TypeRegistrator textureRegistrator(Texture::TypeOf());
static TypeRegistrator spriteRegistrator(Sprite::TypeOf());
