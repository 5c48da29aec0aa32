/*
 * Defines the byte layout of stored mesh vertices and packs source vertices into it. The layout
 * passed to PackVertices sets the stride and the place of each attribute, so the buffer has to be
 * read with that same layout. Bone weights are first rounded to whole bytes with a fixed sum, then
 * handed to the packer as fractions.
 */
#include "VertexFormat.h"

#include <algorithm>
#include <cmath>

namespace kconvert
{
    namespace
    {
        using kgfx::Attrib;
        using kgfx::AttribType;

        // Weights as bytes that sum to exactly 255; the rounding error goes
        // to the largest weight.
        void QuantizeWeights(const float weights[4], float out[4])
        {
            float clean[4], sum = 0;
            for (int i = 0; i < 4; ++i)
            {
                // Negative, infinite and NaN weights count as 0, so one bad value does not spoil
                // the other three.
                clean[i] = std::isfinite(weights[i]) ? std::max(weights[i], 0.0f) : 0.0f;
                sum += clean[i];
            }
            // Also catches a sum that overflowed to infinity. Without this exit the division below
            // would have no usable divisor.
            if (!(sum > 0) || !std::isfinite(sum))
            {
                out[0] = 255;
                out[1] = out[2] = out[3] = 0;
                return;
            }
            int total = 0, largest = 0;
            for (int i = 0; i < 4; ++i)
            {
                out[i] = float(std::lround(clean[i] / sum * 255.0f));
                total += int(out[i]);
                // A strict comparison, so among equal weights the first one takes the correction.
                if (out[i] > out[largest])
                    largest = i;
            }
            // Four equal weights of 0.25 give 63.75 each, rounded to 64, for a total of 256. The
            // first then drops by 1, leaving 63, 64, 64, 64. The error is at most 2 and the
            // largest is at least 64, so the result cannot go negative.
            out[largest] += float(255 - total);
        }
    }

    kgfx::VertexLayout CreateStoredLayout(bool hasBones, bool hasLightmapUvs)
    {
        kgfx::VertexLayout layout;
        // The order of the add calls is the order in memory. Bone indices therefore start at byte
        // 20 without lightmap UVs and at byte 24 with them.
        layout.begin(kgfx::RendererType::OpenGL)
            .add(Attrib::Position, 4, AttribType::Half)
            .add(Attrib::Normal, 4, AttribType::Uint8, true, true)
            .add(Attrib::Tangent, 4, AttribType::Uint8, true, true)
            .add(Attrib::TexCoord0, 2, AttribType::Half);
        if (hasLightmapUvs)
            layout.add(Attrib::TexCoord1, 2, AttribType::Half);
        if (hasBones)
        {
            layout.add(Attrib::Indices, 4, AttribType::Uint8, false, true);
            layout.add(Attrib::Weight, 4, AttribType::Uint8, true, false);
        }
        layout.end();
        return layout;
    }

    std::vector<uint8_t> PackVertices(const std::vector<SourceVertex>& vertices, const kgfx::VertexLayout& layout)
    {
        // Zero-filled, so bytes that no attribute writes are the same on each run. No vertices
        // give an empty buffer.
        std::vector<uint8_t> out(size_t(layout.getStride()) * vertices.size(), 0);
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            const SourceVertex& v = vertices[i];
            const uint32_t index = uint32_t(i);
            const float position[4] = {v.position[0], v.position[1], v.position[2], 1.0f};
            const float normal[4] = {v.normal[0], v.normal[1], v.normal[2], 0.0f};
            const float uv0[4] = {v.uv0[0], v.uv0[1], 0, 0};
            const float uv1[4] = {v.uv1[0], v.uv1[1], 0, 0};
            const float joints[4] = {float(v.joints[0]), float(v.joints[1]), float(v.joints[2]), float(v.joints[3])};
            float weights[4];
            QuantizeWeights(v.weights, weights);
            // Back to fractions, because the Weight attribute is stored normalized: a byte of 64
            // goes in as 64/255.
            for (float& weight : weights)
                weight /= 255.0f;
            kgfx::vertexPack(position, false, Attrib::Position, layout, out.data(), index);
            kgfx::vertexPack(normal, true, Attrib::Normal, layout, out.data(), index);
            kgfx::vertexPack(v.tangent, true, Attrib::Tangent, layout, out.data(), index);
            kgfx::vertexPack(uv0, false, Attrib::TexCoord0, layout, out.data(), index);
            // The second UV set, joints and weights are passed for every vertex, even when the
            // layout was created without them.
            kgfx::vertexPack(uv1, false, Attrib::TexCoord1, layout, out.data(), index);
            kgfx::vertexPack(joints, false, Attrib::Indices, layout, out.data(), index);
            kgfx::vertexPack(weights, false, Attrib::Weight, layout, out.data(), index);
        }
        return out;
    }
}
