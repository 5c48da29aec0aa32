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
    }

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
        m_stride = view.byteStride != 0 ? view.byteStride : elementBytes;
        m_count = accessor.count;
        const size_t viewEnd = view.byteOffset + view.byteLength;
        const size_t start = view.byteOffset + accessor.byteOffset;
        if (m_stride < elementBytes || viewEnd > buffer.size() || view.byteOffset > viewEnd ||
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
            memcpy(&value, at, 4);
            return value;
        }
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const float value = float(int8_t(*at));
            return m_normalized ? std::max(value / 127.0f, -1.0f) : value;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t raw;
            memcpy(&raw, at, 2);
            return m_normalized ? std::max(float(raw) / 32767.0f, -1.0f) : float(raw);
        }
        default: {
            const float value = float(Uint(element, component));
            if (!m_normalized)
                return value;
            return m_componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ? value / 255.0f : value / 65535.0f;
        }
        }
    }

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
        default:
            return uint32_t(std::max(Float(element, component), 0.0f));
        }
    }
}
