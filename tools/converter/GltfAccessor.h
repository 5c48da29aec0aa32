#pragma once
// Bounds-checked reads of glTF accessors: the element range is checked
// against its buffer view and buffer once, in Open, in arithmetic that
// refuses what would wrap around.

#include <tiny_gltf.h>

#include <cstdint>
#include <string>

namespace kconvert
{
    class GltfAccessor
    {
    public:
        // False, with error set, for a missing, sparse or out-of-range
        // accessor, one whose shape is not components x componentTypes, or
        // one of a component type glTF does not allow (int, double).
        bool Open(const tinygltf::Model& model, int index, int components, std::string& error);
        // The same, refusing every component type but the unsigned integers
        // (indices, joints): a float there has no defined index.
        bool OpenUnsigned(const tinygltf::Model& model, int index, int components, std::string& error);

        size_t Count() const { return m_count; }
        int ComponentType() const { return m_componentType; }
        // Floats; integer components are normalized when the accessor says so.
        float Float(size_t element, int component) const;
        uint32_t Uint(size_t element, int component) const;

    private:
        const uint8_t* At(size_t element, int component) const;

        const uint8_t* m_data = nullptr;
        size_t m_count = 0;
        size_t m_stride = 0;
        int m_componentType = 0;
        int m_componentBytes = 0;
        bool m_normalized = false;
    };
}
