/*
 * Describes how vertex attributes are laid out in memory and converts single attributes between
 * floats and their stored form. A layout is built by begin, then add and skip in memory order,
 * then end, which computes the hash from the finished state. Each attribute is kept as a 16-bit
 * code plus an offset, and decode takes the code apart again. vertexPack and vertexUnpack use that
 * to find an attribute of one vertex and convert it component by component.
 */
#include "kgfx/VertexLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace kgfx
{
    namespace
    {
        // Bytes per attribute, by type and component count - 1.
        const uint8_t kAttribTypeSize[AttribType::Count][4] = {
            {1, 2, 4, 4},    // Uint8
            {4, 4, 4, 4},    // Uint10
            {2, 4, 8, 8},    // Int16
            {2, 4, 8, 8},    // Half
            {4, 8, 12, 16},  // Float
        };

        // Converts to a 16-bit half by rebiasing the exponent and cutting the mantissa from 23 to
        // 10 bits, with halves rounded up in magnitude. Values too large become infinity, and very
        // small ones become subnormals or a signed zero.
        uint16_t halfFromFloat(float value)
        {
            uint32_t bits;
            memcpy(&bits, &value, 4);
            const uint32_t sign = (bits >> 16) & 0x8000;
            const int32_t exponent = int32_t((bits >> 23) & 0xff) - 127 + 15;
            uint32_t mantissa = bits & 0x7fffff;
            // Infinity stays infinity. A NaN keeps its sign but has its payload replaced by a
            // single bit, so it cannot turn into infinity.
            if (((bits >> 23) & 0xff) == 0xff)
                return uint16_t(sign | 0x7c00 | (mantissa ? 0x200 : 0));
            if (exponent >= 31)
                return uint16_t(sign | 0x7c00);
            if (exponent <= 0)
            {
                // Magnitudes below 2^-25 round to zero. Exactly 2^-25 has exponent -10 here and
                // still rounds up to the smallest subnormal, 2^-24.
                if (exponent < -10)
                    return uint16_t(sign);
                // Subnormals have no implicit leading one, so it is made explicit before shifting.
                // For 2^-24 the exponent is -9 and the shift 23, which leaves 1.
                mantissa |= 0x800000;
                const uint32_t shift = uint32_t(14 - exponent);
                uint32_t half = mantissa >> shift;
                if ((mantissa >> (shift - 1)) & 1)
                    ++half;
                return uint16_t(sign | half);
            }
            // 1.0 has rebiased exponent 15 and mantissa 0, giving 0x3c00. At the top of the range,
            // 65520 gives 0x7bff and the rounding below carries it to 0x7c00, infinity.
            uint32_t half = sign | (uint32_t(exponent) << 10) | (mantissa >> 13);
            if (mantissa & 0x1000)
                ++half; // round half up; carries into the exponent correctly
            return uint16_t(half);
        }

        // Where and how one attribute of vertex `index` is stored; false when the layout lacks it.
        struct AttributeAccess
        {
            uint8_t num;
            AttribType::Enum type;
            bool normalized;
            bool asInt;
            size_t offset;
        };

        // Fills access for one vertex, or returns false and leaves it untouched. With stride 20
        // and attribute offset 12, vertex 3 is found at byte 3 * 20 + 12 = 72.
        bool accessAttribute(const VertexLayout& layout, Attrib::Enum attrib, uint32_t index, AttributeAccess& access)
        {
            if (attrib >= Attrib::Count || !layout.has(attrib))
                return false;
            layout.decode(attrib, access.num, access.type, access.normalized, access.asInt);
            access.offset = size_t(index) * layout.getStride() + layout.getOffset(attrib);
            return true;
        }

        float floatFromHalf(uint16_t half)
        {
            const uint32_t sign = uint32_t(half & 0x8000) << 16;
            const uint32_t exponent = (half >> 10) & 0x1f;
            const uint32_t mantissa = half & 0x3ff;
            if (exponent == 0)
            {
                // Zero and subnormals are mantissa * 2^-24. Applying the sign afterwards keeps
                // negative zero.
                const float value = std::ldexp(float(mantissa), -24);
                return sign ? -value : value;
            }
            // 112 is the difference between the exponent biases, 127 - 15: 0x3c00 has exponent 15,
            // which becomes 127, the exponent of 1.0f.
            const uint32_t bits = exponent == 31 ? (sign | 0x7f800000 | (mantissa << 13))
                                                 : (sign | ((exponent + 112) << 23) | (mantissa << 13));
            float value;
            memcpy(&value, &bits, 4);
            return value;
        }
    }

    VertexLayout::VertexLayout()
    {
        begin();
    }

    // Empties the layout; the renderer argument is ignored. UINT16_MAX marks an absent attribute
    // and cannot clash with a code from add, which stays below 0x200.
    VertexLayout& VertexLayout::begin(RendererType::Enum)
    {
        m_hash = 0;
        m_stride = 0;
        std::fill_n(m_offset, Attrib::Count, uint16_t(0));
        std::fill_n(m_attributes, Attrib::Count, uint16_t(UINT16_MAX));
        return *this;
    }

    // Runs FNV-1a over codes, offsets and stride, low byte first, so layouts differing just in
    // padding are told apart too. add and skip leave the hash alone, so call end after the last of
    // them.
    void VertexLayout::end()
    {
        uint32_t hash = 2166136261u;
        auto mix = [&hash](uint16_t v) {
            hash = (hash ^ (v & 0xff)) * 16777619u;
            hash = (hash ^ (v >> 8)) * 16777619u;
        };
        for (uint32_t i = 0; i < Attrib::Count; ++i)
        {
            mix(m_attributes[i]);
            mix(m_offset[i]);
        }
        mix(m_stride);
        m_hash = hash;
    }

    uint8_t VertexLayout::attributeSize(AttribType::Enum type, uint8_t num)
    {
        if (type >= AttribType::Count || num < 1 || num > 4)
            return 0;
        return kAttribTypeSize[type][num - 1];
    }

    // Code bits: 0-1 hold num - 1, 3-5 the type, 7 normalized and 8 asInt. Three floats followed
    // by four Uint8 get offsets 0 and 12 and a stride of 16. An invalid attribute, type or count
    // leaves the layout unchanged.
    VertexLayout& VertexLayout::add(Attrib::Enum attrib, uint8_t num, AttribType::Enum type, bool normalized, bool asInt)
    {
        const uint8_t size = attributeSize(type, num);
        if (attrib >= Attrib::Count || size == 0)
            return *this;
        m_attributes[attrib] = uint16_t((normalized ? 0x80 : 0) | (uint16_t(type) << 3) | (num - 1) | (asInt ? 0x100 : 0));
        m_offset[attrib] = m_stride;
        m_stride = uint16_t(m_stride + size);
        return *this;
    }

    VertexLayout& VertexLayout::skip(uint8_t numBytes)
    {
        m_stride = uint16_t(m_stride + numBytes);
        return *this;
    }

    // Does not check for presence: the absent marker would decode to four components of a type
    // that does not exist. Test has() first, as accessAttribute does.
    void VertexLayout::decode(Attrib::Enum attrib, uint8_t& num, AttribType::Enum& type, bool& normalized, bool& asInt) const
    {
        const uint16_t v = m_attributes[attrib];
        num = uint8_t((v & 3) + 1);
        type = AttribType::Enum((v >> 3) & 7);
        normalized = (v & 0x80) != 0;
        asInt = (v & 0x100) != 0;
    }

    // Writes nothing when the layout lacks the attribute. Otherwise input must hold as many values
    // as the attribute has components.
    void vertexPack(const float input[4], bool inputNormalized, Attrib::Enum attrib, const VertexLayout& layout,
                    void* data, uint32_t index)
    {
        AttributeAccess access;
        if (!accessAttribute(layout, attrib, index, access))
            return;
        const auto [num, type, normalized, asInt, offset] = access;
        uint8_t* out = static_cast<uint8_t*>(data) + offset;
        for (uint8_t i = 0; i < num; ++i)
        {
            float value = input[i];
            switch (type)
            {
            case AttribType::Uint8:
                // Maps -1..1 to 0..1, because an unsigned byte cannot hold negatives. For a
                // normalized attribute, 0 becomes 0.5, then 127.5, and is stored as 128.
                if (inputNormalized)
                    value = value * 0.5f + 0.5f;
                if (normalized)
                    value *= 255.0f;
                out[i] = uint8_t(std::clamp(std::lround(value), 0l, 255l));
                break;
            case AttribType::Int16: {
                if (normalized)
                    value *= 32767.0f;
                // Clamping comes before narrowing, so out-of-range input saturates instead of
                // wrapping.
                const int16_t v = int16_t(std::clamp(std::lround(value), -32768l, 32767l));
                // Copied bytewise because the vertex data need not be aligned for the type.
                memcpy(out + i * 2, &v, 2);
                break;
            }
            case AttribType::Half: {
                const uint16_t v = halfFromFloat(value);
                memcpy(out + i * 2, &v, 2);
                break;
            }
            case AttribType::Float:
                memcpy(out + i * 4, &value, 4);
                break;
            default:
                break; // Uint10 is not packed by the engine
            }
        }
    }

    // Components that the attribute lacks stay 0, the fourth included. The -1..1 mapping of
    // vertexPack is not undone: a 0 packed that way as a normalized Uint8 reads back as 128 / 255,
    // about 0.502.
    void vertexUnpack(float output[4], Attrib::Enum attrib, const VertexLayout& layout, const void* data, uint32_t index)
    {
        output[0] = output[1] = output[2] = output[3] = 0.0f;
        AttributeAccess access;
        if (!accessAttribute(layout, attrib, index, access))
            return;
        const auto [num, type, normalized, asInt, offset] = access;
        const uint8_t* in = static_cast<const uint8_t*>(data) + offset;
        for (uint8_t i = 0; i < num; ++i)
        {
            switch (type)
            {
            case AttribType::Uint8:
                output[i] = normalized ? in[i] / 255.0f : float(in[i]);
                break;
            case AttribType::Int16: {
                int16_t v;
                memcpy(&v, in + i * 2, 2);
                output[i] = normalized ? float(v) / 32767.0f : float(v);
                break;
            }
            case AttribType::Half: {
                uint16_t v;
                memcpy(&v, in + i * 2, 2);
                output[i] = floatFromHalf(v);
                break;
            }
            case AttribType::Float:
                memcpy(&output[i], in + i * 4, 4);
                break;
            default:
                break;
            }
        }
    }
}
