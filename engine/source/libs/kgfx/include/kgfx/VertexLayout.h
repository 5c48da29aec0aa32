#pragma once
// Vertex layout: attributes in declaration order, no padding, with the
// attribute sizes of the stored mesh formats (Uint8 x3 takes 4 bytes, Half x3
// takes 8, Float xN takes 4N).

#include <cstdint>

#include "kgfx/Types.h"

namespace kgfx
{
    class VertexLayout
    {
    public:
        VertexLayout();

        VertexLayout& begin(RendererType::Enum renderer = RendererType::Noop);
        void end();
        // num: 1..4 components; normalized maps integers to 0..1 (-1..1 signed);
        // asInt keeps integers unconverted in the shader.
        VertexLayout& add(Attrib::Enum attrib, uint8_t num, AttribType::Enum type,
                          bool normalized = false, bool asInt = false);
        VertexLayout& skip(uint8_t numBytes);

        void decode(Attrib::Enum attrib, uint8_t& num, AttribType::Enum& type, bool& normalized, bool& asInt) const;
        bool has(Attrib::Enum attrib) const { return m_attributes[attrib] != UINT16_MAX; }
        uint16_t getOffset(Attrib::Enum attrib) const { return m_offset[attrib]; }
        uint16_t getStride() const { return m_stride; }
        uint32_t getSize(uint32_t numVertices) const { return m_stride * numVertices; }
        uint32_t getHash() const { return m_hash; }

        // Size in bytes of one attribute of num components of the given type.
        static uint8_t attributeSize(AttribType::Enum type, uint8_t num);

        uint32_t m_hash;
        uint16_t m_stride;
        uint16_t m_offset[Attrib::Count];
        uint16_t m_attributes[Attrib::Count];
    };

    // Writes one attribute of a vertex from 4 floats; ignored when the layout lacks it.
    void vertexPack(const float input[4], bool inputNormalized, Attrib::Enum attrib,
                    const VertexLayout& layout, void* data, uint32_t index = 0);
    // Reads one attribute of a vertex into 4 floats (missing components are 0).
    void vertexUnpack(float output[4], Attrib::Enum attrib, const VertexLayout& layout,
                      const void* data, uint32_t index = 0);
}
