/*
 * Turns a glTF accessor into reads of single components. Open follows the accessor to its view and
 * buffer, checks the whole range once and keeps a pointer, stride and component type; At, Float
 * and Uint then compute addresses without further checks. They therefore need a successful Open
 * and indices within the count and component number it was given. The pointer leads into the
 * model's own buffer, so the model must outlive the accessor and leave that buffer unchanged.
 */
#include "GltfAccessor.h"

#include <algorithm>
#include <cstring>

namespace kconvert
{
    namespace
    {
        // The types Float and Uint decode; Float and Uint hand each other the rest.
        bool IsReadableComponentType(int componentType)
        {
            // A type that neither Float nor Uint decodes would send their default cases calling
            // each other without end, so it must be refused here.
            switch (componentType)
            {
            case TINYGLTF_COMPONENT_TYPE_BYTE:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            case TINYGLTF_COMPONENT_TYPE_SHORT:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            case TINYGLTF_COMPONENT_TYPE_FLOAT: return true;
            default: return false;
            }
        }

        // On true, sum holds the wrapped value and must not be used; the chain of || in Open stops
        // before it would be.
        bool AddOverflows(size_t a, size_t b, size_t& sum)
        {
            return __builtin_add_overflow(a, b, &sum);
        }

        bool IsUnsignedComponentType(int componentType)
        {
            return componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                   componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
                   componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        }
    }

    bool GltfAccessor::OpenUnsigned(const tinygltf::Model& model, int index, int components, std::string& error)
    {
        if (!Open(model, index, components, error))
            return false;
        if (IsUnsignedComponentType(m_componentType))
            return true;
        error = "accessor " + std::to_string(index) + " has the component type " + std::to_string(m_componentType) +
                " where unsigned integers are required";
        return false;
    }

    // m_componentBytes, m_stride and m_count are set before the last checks, so after a false
    // result even Count means nothing.
    bool GltfAccessor::Open(const tinygltf::Model& model, int index, int components, std::string& error)
    {
        const std::string name = "accessor " + std::to_string(index);
        if (index < 0 || size_t(index) >= model.accessors.size())
        {
            error = name + " does not exist";
            return false;
        }
        const tinygltf::Accessor& accessor = model.accessors[size_t(index)];
        if (accessor.sparse.isSparse || accessor.bufferView < 0 || size_t(accessor.bufferView) >= model.bufferViews.size())
        {
            error = name + " is sparse or has no buffer view";
            return false;
        }
        if (!IsReadableComponentType(accessor.componentType))
        {
            error = name + " has the unsupported component type " + std::to_string(accessor.componentType);
            return false;
        }
        const int typeComponents = tinygltf::GetNumComponentsInType(uint32_t(accessor.type));
        m_componentBytes = tinygltf::GetComponentSizeInBytes(uint32_t(accessor.componentType));
        if (typeComponents != components || m_componentBytes <= 0)
        {
            error = name + " has " + std::to_string(typeComponents) + " components, " + std::to_string(components) +
                    " expected";
            return false;
        }
        const tinygltf::BufferView& view = model.bufferViews[size_t(accessor.bufferView)];
        if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size())
        {
            error = name + " refers to a missing buffer";
            return false;
        }
        const std::vector<unsigned char>& buffer = model.buffers[size_t(view.buffer)].data;
        const size_t elementBytes = size_t(components) * size_t(m_componentBytes);
        // A stride of 0 means tightly packed elements: three floats then step by 12 bytes.
        m_stride = view.byteStride != 0 ? view.byteStride : elementBytes;
        m_count = accessor.count;
        size_t viewEnd = 0, start = 0;
        // Checks the view against the buffer, then the last element against the view. Dividing
        // avoids a count * stride that could wrap: with 100 bytes, stride 16 and 12-byte elements,
        // (100 - 12) / 16 = 5, so 6 elements pass, ending at byte 92, and 7 are refused. The
        // stride test comes first and rules out a division by zero; an empty accessor skips the
        // element test, where m_count - 1 would wrap.
        if (m_stride < elementBytes || AddOverflows(view.byteOffset, view.byteLength, viewEnd) ||
            viewEnd > buffer.size() || AddOverflows(view.byteOffset, accessor.byteOffset, start) ||
            (m_count != 0 && (start > viewEnd || viewEnd - start < elementBytes ||
                              (viewEnd - start - elementBytes) / m_stride < m_count - 1)))
        {
            error = name + " reaches past its buffer";
            return false;
        }
        m_data = buffer.data() + start;
        m_componentType = accessor.componentType;
        m_normalized = accessor.normalized;
        return true;
    }

    const uint8_t* GltfAccessor::At(size_t element, int component) const
    {
        return m_data + element * m_stride + size_t(component) * size_t(m_componentBytes);
    }

    float GltfAccessor::Float(size_t element, int component) const
    {
        const uint8_t* at = At(element, component);
        switch (m_componentType)
        {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float value;
            // memcpy because a view may place the value at an address that is not aligned for its
            // type.
            memcpy(&value, at, 4);
            return value;
        }
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const float value = float(int8_t(*at));
            // -128 / 127 lies just below -1, so the clamp makes both -128 and -127 give -1. The
            // 16-bit case does the same for -32768.
            return m_normalized ? std::max(value / 127.0f, -1.0f) : value;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t raw;
            memcpy(&raw, at, 2);
            return m_normalized ? std::max(float(raw) / 32767.0f, -1.0f) : float(raw);
        }
        default: {
            // Only unsigned types get here, and Uint decodes those itself, so the call does not
            // come back.
            const float value = float(Uint(element, component));
            if (!m_normalized)
                return value;
            return m_componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ? value / 255.0f : value / 65535.0f;
        }
        }
    }

    // Unsigned components come back as stored, even when the accessor is marked normalized.
    uint32_t GltfAccessor::Uint(size_t element, int component) const
    {
        const uint8_t* at = At(element, component);
        switch (m_componentType)
        {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *at;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t value;
            memcpy(&value, at, 2);
            return value;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t value;
            memcpy(&value, at, 4);
            return value;
        }
        default: {
            // Signed and float components: a defined conversion, NaN and negatives to 0.
            const float value = Float(element, component);
            // NaN fails the first comparison and gives 0. 4294967040 is the largest float below
            // 2^32; from there on the result is UINT32_MAX, since converting a float beyond the
            // integer's range is undefined. Fractions are cut off: 2.9 gives 2.
            return value > 0.0f ? (value < 4294967040.0f ? uint32_t(value) : UINT32_MAX) : 0;
        }
        }
    }
}
