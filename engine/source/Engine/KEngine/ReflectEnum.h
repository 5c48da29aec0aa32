#pragma once
// Enum descriptions. Values are stored in YAML as unsigned decimal numbers
// (sign-extended to 64 bits first), never by name; the enumerator list serves
// scripts and tools. Each enum owner declares its getter in its header,
//   template <> ReflectedTypeBase* GetReflectedType<MouseButton>();
// and defines it in its source with GetEnumDescription:
//   template <> ReflectedTypeBase* GetReflectedType<MouseButton>()
//   { return GetEnumDescription<MouseButton, false>("MouseButton"); }

#include <stdint.h>
#include <string.h>
#include <type_traits>
#include <enum_names/enum_names.h>
#include "KEngine/Reflect.h"

struct EnumEntry
{
    uint64_t value;  // sign-extended for signed underlying types
    ke::string_view name;
};

class ReflectedTypeEnumBase : public ReflectedTypeBase
{
public:
    ReflectedTypeEnumBase(const char* name, size_t size);

    virtual bool IsFlags() const { return false; }
    virtual const ke::vector<EnumEntry>& GetEnumEntries() const = 0;

    // The value as a plain unsigned decimal scalar.
    void SerializeBase(SerializationContext& ctx, uint64_t value) const;
    // False (value untouched) when the node is not defined.
    bool DeserializeBase(const SerializationContext& ctx, uint64_t& value) const;

    // m_size bytes at p, zero-extended; 0 for sizes other than 1, 2, 4, 8.
    uint64_t CastToU64(const void* p) const;
    // Writes the low m_size bytes of v; nothing for other sizes.
    void CastFromU64(void* p, uint64_t v) const;
};

template <class E, bool isFlags>
class ReflectedTypeEnum : public ReflectedTypeEnumBase
{
public:
    using Underlying = std::underlying_type_t<E>;

    explicit ReflectedTypeEnum(const char* name) : ReflectedTypeEnumBase(name, sizeof(E)) {}

    void Serialize(SerializationContext& ctx, const void* p) const override
    {
        Underlying value;
        memcpy(&value, p, sizeof(value));
        SerializeBase(ctx, ToU64(value));
    }

    // A number wider than the enum keeps only its low bytes.
    void Deserialize(const SerializationContext& ctx, void* p) const override
    {
        // A text that does not convert leaves the value as it was.
        uint64_t value = CastToU64(p);
        if (!DeserializeBase(ctx, value))
            return;
        const Underlying narrowed = Underlying(value);
        memcpy(p, &narrowed, sizeof(narrowed));
    }

    bool IsFlags() const override { return isFlags; }

    const ke::vector<EnumEntry>& GetEnumEntries() const override
    {
        static const ke::vector<EnumEntry> result = BuildEntries();
        return result;
    }

private:
    static uint64_t ToU64(Underlying value)
    {
        if constexpr (std::is_signed_v<Underlying>)
            return uint64_t(int64_t(value));
        else
            return uint64_t(value);
    }

    static ke::vector<EnumEntry> BuildEntries()
    {
        ke::vector<EnumEntry> entries;
        for (const auto& entry : enum_names::entries<E>())
        {
            entries.push_back(EnumEntry{ToU64(Underlying(entry.value)),
                                        ke::string_view(entry.name.data(), entry.name.size())});
        }
        return entries;
    }
};

// The single description of E, named `name`.
template <class E, bool isFlags>
ReflectedTypeBase* GetEnumDescription(const char* name)
{
    static ReflectedTypeEnum<E, isFlags> type(name);
    return &type;
}
