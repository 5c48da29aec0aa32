/*
 * Moves enum values between raw storage and a 64-bit integer, and between that integer and a
 * serialization node, leaving the typed part to ReflectedTypeEnum.
 */
#include "KEngine/ReflectEnum.h"

#include "KEngine/SerializationContext.h"

ReflectedTypeEnumBase::ReflectedTypeEnumBase(const char* name, size_t size) : ReflectedTypeBase(name, size, true)
{
    SetFlag(isEnum);
}

void ReflectedTypeEnumBase::SerializeBase(SerializationContext& ctx, uint64_t value) const
{
    ctx << static_cast<unsigned long>(value);
}

bool ReflectedTypeEnumBase::DeserializeBase(const SerializationContext& ctx, uint64_t& value) const
{
    if (!ctx.IsDefined())
        return false;
    // Seeded with the caller's value, so a conversion that leaves number alone writes the old
    // value back.
    unsigned long number = value;
    ctx >> number;
    value = number;
    return true;
}

uint64_t ReflectedTypeEnumBase::CastToU64(const void* p) const
{
    switch (m_size)
    {
    // Copying into a local makes no assumption about the alignment or type of p.
    case 1: { uint8_t v; memcpy(&v, p, 1); return v; }
    case 2: { uint16_t v; memcpy(&v, p, 2); return v; }
    case 4: { uint32_t v; memcpy(&v, p, 4); return v; }
    case 8: { uint64_t v; memcpy(&v, p, 8); return v; }
    default: return 0;
    }
}

void ReflectedTypeEnumBase::CastFromU64(void* p, uint64_t v) const
{
    switch (m_size)
    {
    // Higher bytes are dropped: 0x1FF becomes 0xFF here.
    case 1: { const uint8_t n = uint8_t(v); memcpy(p, &n, 1); break; }
    case 2: { const uint16_t n = uint16_t(v); memcpy(p, &n, 2); break; }
    case 4: { const uint32_t n = uint32_t(v); memcpy(p, &n, 4); break; }
    case 8: memcpy(p, &v, 8); break;
    default: break;
    }
}
