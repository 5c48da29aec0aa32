/*
 * Turns a ShaderBinary into a flat byte stream and back. The write and parse functions mirror each
 * other field by field: magic, version, stage, a reserved byte, name, uniform table, attribute
 * list and source. The stream has no field tags, so a layout change must be made on both sides
 * along with a new kShaderBinaryVersion. Reader checks each read against the bytes left, so
 * truncated input ends in an error string and not in a read past the end.
 */
#include "kgfx/ShaderBinary.h"

#include <cstring>

namespace kgfx
{
    namespace
    {
        const char kMagic[4] = {'K', 'G', 'S', 'H'};

        // createUniform refuses these names and createShader skips them, so adding one here takes
        // it away from callers.
        const char* const kPredefinedUniforms[] = {
            "u_viewRect", "u_viewTexel", "u_view", "u_invView", "u_proj", "u_invProj", "u_viewProj",
            "u_invViewProj", "u_model", "u_modelView", "u_modelViewProj", "u_alphaRef4",
        };

        // Indexed by Attrib value, so the order must follow the enum.
        const char* const kAttribNames[Attrib::Count] = {
            "a_position", "a_normal", "a_tangent", "a_bitangent", "a_color0", "a_color1", "a_color2", "a_color3",
            "a_indices", "a_weight", "a_texcoord0", "a_texcoord1", "a_texcoord2", "a_texcoord3",
            "a_texcoord4", "a_texcoord5", "a_texcoord6", "a_texcoord7",
        };

        class Writer
        {
        public:
            explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
            void bytes(const void* data, size_t size)
            {
                const uint8_t* p = static_cast<const uint8_t*>(data);
                m_out.insert(m_out.end(), p, p + size);
            }
            void u8(uint8_t v) { m_out.push_back(v); }
            // Low byte first on any host: 0x1234 is stored as 34 12, which Reader::u16 puts back
            // together.
            void u16(uint16_t v) { u8(uint8_t(v)); u8(uint8_t(v >> 8)); }
            void u32(uint32_t v) { u16(uint16_t(v)); u16(uint16_t(v >> 16)); }
            void str16(const std::string& s) { u16(uint16_t(s.size())); bytes(s.data(), s.size()); }

        private:
            std::vector<uint8_t>& m_out;
        };

        class Reader
        {
        public:
            Reader(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}
            bool bytes(void* out, uint32_t size)
            {
                // Compares with the bytes left instead of adding to m_pos, which could wrap for a
                // huge size. m_pos never passes m_size, so the subtraction cannot go below zero:
                // at position 8 of 10, a read of 3 fails and moves nothing.
                if (size > m_size - m_pos)
                    return false;
                memcpy(out, m_data + m_pos, size);
                m_pos += size;
                return true;
            }
            bool u8(uint8_t& v) { return bytes(&v, 1); }
            bool u16(uint16_t& v)
            {
                uint8_t b[2];
                if (!bytes(b, 2))
                    return false;
                v = uint16_t(b[0] | (b[1] << 8));
                return true;
            }
            bool u32(uint32_t& v)
            {
                uint16_t lo, hi;
                if (!u16(lo) || !u16(hi))
                    return false;
                v = lo | (uint32_t(hi) << 16);
                return true;
            }
            bool string(std::string& s, uint32_t length)
            {
                // Checked before assign, so a corrupt length of 4 billion fails here instead of
                // being allocated.
                if (length > m_size - m_pos)
                    return false;
                s.assign(reinterpret_cast<const char*>(m_data + m_pos), length);
                m_pos += length;
                return true;
            }
            bool str16(std::string& s)
            {
                uint16_t length;
                return u16(length) && string(s, length);
            }
            bool atEnd() const { return m_pos == m_size; }

        private:
            const uint8_t* m_data;
            uint32_t m_size;
            uint32_t m_pos = 0;
        };

        bool fail(std::string& error, const char* reason)
        {
            error = reason;
            return false;
        }
    }

    std::vector<uint8_t> writeShaderBinary(const ShaderBinary& shader)
    {
        std::vector<uint8_t> out;
        Writer w(out);
        w.bytes(kMagic, 4);
        w.u16(kShaderBinaryVersion);
        w.u8(uint8_t(shader.stage));
        w.u8(0);
        w.str16(shader.name);
        w.u16(uint16_t(shader.uniforms.size()));
        for (const ShaderUniformDesc& u : shader.uniforms)
        {
            w.str16(u.name);
            w.u8(uint8_t(u.type));
            w.u16(u.num);
        }
        w.u8(uint8_t(shader.attributes.size()));
        for (Attrib::Enum a : shader.attributes)
            w.u8(uint8_t(a));
        w.u32(uint32_t(shader.source.size()));
        w.bytes(shader.source.data(), shader.source.size());
        return out;
    }

    // Stops at the first bad field and puts the reason in error. By then shader may be partly
    // filled: createShader uses the name for its log message, but the rest is not fit for use.
    bool parseShaderBinary(const void* data, uint32_t size, ShaderBinary& shader, std::string& error)
    {
        if (!data)
            return fail(error, "no data");
        Reader r(static_cast<const uint8_t*>(data), size);
        char magic[4];
        uint16_t version;
        uint8_t stage, reserved;
        if (!r.bytes(magic, 4) || memcmp(magic, kMagic, 4) != 0)
            return fail(error, "not a kgfx shader binary");
        if (!r.u16(version) || version != kShaderBinaryVersion)
            return fail(error, "unsupported shader binary version");
        // The range check comes before the cast to ShaderStage. The reserved byte must be present,
        // but its value is not checked.
        if (!r.u8(stage) || stage >= uint8_t(ShaderStage::Count) || !r.u8(reserved))
            return fail(error, "bad shader stage");
        shader.stage = ShaderStage(stage);
        if (!r.str16(shader.name))
            return fail(error, "truncated name");

        uint16_t numUniforms;
        if (!r.u16(numUniforms))
            return fail(error, "truncated uniform table");
        shader.uniforms.clear();
        for (uint16_t i = 0; i < numUniforms; ++i)
        {
            ShaderUniformDesc u;
            uint8_t type;
            if (!r.str16(u.name) || !r.u8(type) || !r.u16(u.num))
                return fail(error, "truncated uniform table");
            // Tested on the raw byte before the cast to the enum. A zero count or an empty name is
            // refused as well, just as createUniform would refuse it.
            const bool knownType = type == UniformType::Sampler || type == UniformType::Vec4
                                   || type == UniformType::Mat3 || type == UniformType::Mat4;
            if (!knownType || u.num == 0 || u.name.empty())
                return fail(error, "bad uniform entry");
            u.type = UniformType::Enum(type);
            shader.uniforms.push_back(std::move(u));
        }

        uint8_t numAttributes;
        if (!r.u8(numAttributes))
            return fail(error, "truncated attribute list");
        shader.attributes.clear();
        for (uint8_t i = 0; i < numAttributes; ++i)
        {
            uint8_t a;
            // The bound keeps each stored value a valid index into kAttribNames.
            if (!r.u8(a) || a >= Attrib::Count)
                return fail(error, "bad attribute entry");
            shader.attributes.push_back(Attrib::Enum(a));
        }

        uint32_t sourceLength;
        if (!r.u32(sourceLength) || !r.string(shader.source, sourceLength))
            return fail(error, "truncated source");
        // The source must end exactly at the last byte; anything after it means the lengths and
        // the given size disagree.
        if (!r.atEnd())
            return fail(error, "trailing bytes");
        return true;
    }

    bool isPredefinedUniform(const char* name)
    {
        for (const char* predefined : kPredefinedUniforms)
            if (strcmp(name, predefined) == 0)
                return true;
        return false;
    }

    const char* attribName(Attrib::Enum attrib)
    {
        // Out-of-range values give an empty string, not null.
        return attrib < Attrib::Count ? kAttribNames[attrib] : "";
    }
}
