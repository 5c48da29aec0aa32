/*
 * Describes the settings types to reflection and turns the configured layers into collision masks.
 * OnAfterDeserializeCallback fills runtimeLayers, addressed by index, and layersMap, addressed by
 * name. The look-ups at the end read these two tables, so they find no layer until the callback
 * has run.
 */
#include "KEngine/Physics/PhysicsSettings.h"

#include "KEngine/Logging.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Physics/PhysicsSystem.h"
#include "KEngine/ReflectEnum.h"

ReflectedTypeBase* PhysicsLayer::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<PhysicsLayer>(staticType, "PhysicsLayer", [](ReflectedTypeBase* type) {
        ReflectUtils::AddVar(type, "name", &PhysicsLayer::name);
        ReflectUtils::AddVar(type, "isStatic", &PhysicsLayer::isStatic);
        ReflectUtils::AddVar(type, "collideWith", &PhysicsLayer::collideWith);
        // group, mask and index are left out because OnAfterDeserializeCallback computes them.
        ReflectUtils::AddVar(type, "doNotCollideWith", &PhysicsLayer::doNotCollideWith);
    });
}

template <>
ReflectedTypeBase* GetReflectedType<PhysicsInterpolationMode>()
{
    return GetEnumDescription<PhysicsInterpolationMode, false>("PhysicsInterpolationMode");
}

ReflectedTypeBase* PhysicsSettings::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<PhysicsSettings>(staticType, "PhysicsSettings", [](ReflectedTypeBase* type) {
        ReflectUtils::AddVar(type, "layers", &PhysicsSettings::layers);
        ReflectUtils::AddVar(type, "gravity", &PhysicsSettings::gravity);
        ReflectUtils::AddVar(type, "maxPhysicsStepsPerFrame", &PhysicsSettings::maxPhysicsStepsPerFrame);
        ReflectUtils::AddVar(type, "interpolationMode", &PhysicsSettings::interpolationMode);
    });
}

namespace
{
    const ke::string& AllKeyword()
    {
        static const ke::string allKeyword("all");
        return allKeyword;
    }

    bool Contains(const ke::vector<ke::string>& names, const ke::string& name)
    {
        for (const ke::string& entry : names)
        {
            if (entry == name)
                return true;
        }
        return false;
    }

    // The mask before names are applied: a layer that lists partners starts from nothing and adds
    // them, one that lists exclusions starts from everything and removes them. The keyword "all"
    // turns that start around.
    int BaseMask(const PhysicsLayer& layer)
    {
        if (layer.doNotCollideWith.empty())
            return Contains(layer.collideWith, AllKeyword()) ? ~0 : 0;
        return Contains(layer.doNotCollideWith, AllKeyword()) ? 0 : ~0;
    }
}

void PhysicsSettings::OnAfterDeserializeCallback()
{
    PhysicsLayer reserved;
    reserved.name = PhysicsSystem::reservedLayerName;
    reserved.collideWith.push_back(PhysicsSystem::reservedLayerName);

    runtimeLayers = layers;
    runtimeLayers.push_back(reserved);

    // The map keeps entries of an earlier run; they are overwritten by name.
    for (size_t i = 0; i < runtimeLayers.size(); ++i)
    {
        PhysicsLayer& layer = runtimeLayers[i];
        layer.index = int(i);
        // Index 33 gives 1 << 1 = 2, the same bit as index 1, so a mask cannot tell layers 32
        // apart from each other.
        layer.group = int(1u << (i % 32));
        // With a duplicate name the later layer replaces the earlier one in the map.
        layersMap[layer.name] = layer;
    }

    // The start masks need a pass of their own: the next loop also writes into partners' masks,
    // and a start mask set later would wipe those bits.
    for (auto& entry : layersMap)
        entry.second.mask = BaseMask(entry.second);

    const int reservedGroup = runtimeLayers.back().group;
    for (auto& entry : layersMap)
    {
        PhysicsLayer& layer = entry.second;
        const bool listsPartners = layer.doNotCollideWith.empty();
        const ke::vector<ke::string>& names = listsPartners ? layer.collideWith : layer.doNotCollideWith;
        for (const ke::string& name : names)
        {
            if (name == AllKeyword())
                continue;
            auto other = layersMap.find(name);
            if (other == layersMap.end())
                continue;
            // Both sides are written, so naming a partner in one of the two layers is enough. If
            // layer 0 lists layer 2, layer 0 gains bit value 4 and layer 2 gains bit value 1.
            if (listsPartners)
            {
                layer.mask |= other->second.group;
                other->second.mask |= layer.group;
            }
            else
            {
                layer.mask &= ~other->second.group;
                other->second.mask &= ~layer.group;
            }
        }
        // Comes after the names, so the layer's own exclusions cannot drop this bit.
        layer.mask |= reservedGroup;
    }

    for (auto& entry : layersMap)
    {
        // Entries left from an earlier run may carry an index beyond the present table; the range
        // check skips them.
        const int index = entry.second.index;
        if (index >= 0 && size_t(index) < runtimeLayers.size())
            runtimeLayers[size_t(index)] = entry.second;
    }

    // The empty name is the first runtime layer, so bodies without a layer get layer 0 silently.
    const PhysicsLayer first = layersMap[runtimeLayers.front().name];
    // first is a copy taken before this insertion, because inserting may move the map's entries.
    layersMap[ke::string()] = first;
}

int PhysicsSettings::GetLayerIndex(ke::string_view layerName) const
{
    auto found = layersMap.find(ke::string(layerName.data(), layerName.size()));
    if (found == layersMap.end())
    {
        // A string_view need not end in a null character, so its length is passed along.
        Log(LogLevel::Warning, "Unknown physics layer '%.*s'", int(layerName.size()), layerName.data());
        return 0;
    }
    return found->second.index;
}

void PhysicsSettings::GetGroupAndMask(const ke::string& groupName, int& group, int& mask) const
{
    auto found = layersMap.find(groupName);
    if (found == layersMap.end())
    {
        Log(LogLevel::Warning, "Unknown physics layer '%s'", groupName.c_str());
        group = 0;
        mask = 0;
        return;
    }
    group = found->second.group;
    mask = found->second.mask;
}

bool PhysicsSettings::IsValidLayerIndex(int layerIndex) const
{
    if (layerIndex >= 0 && size_t(layerIndex) < runtimeLayers.size())
        return true;
    Log(LogLevel::Warning, "unknown layer index");
    return false;
}
