/*
 * Answers the layer questions asked when two bodies are paired, from the runtime table in the
 * PhysicsSystem's settings. The table is looked up anew on each call, so a rebuilt one applies to
 * the next question. An unknown index passes the two broad-phase answers like a moving layer, but
 * the pair filter refuses it when it comes first.
 */
#include "KEngine/Physics/PhysicsLayers.h"

#include "KEngine/Logging.h"
#include "KEngine/Physics/PhysicsSettings.h"
#include "KEngine/Physics/PhysicsSystem.h"

namespace
{
    // The runtime layer at `index`; null (with a warning) when there is none.
    const PhysicsLayer* FindRuntimeLayer(uint32_t index)
    {
        // A negative layer arrives here as a huge unsigned index, for example -1 as 4294967295,
        // and fails the size check.
        const PhysicsSystem* system = PhysicsSystem::GetInternal();
        if (system && system->settings && index < system->settings->runtimeLayers.size())
            return &system->settings->runtimeLayers[index];
        Log(LogLevel::Warning, "unknown layer index");
        return nullptr;
    }
}

uint8_t BPLayerInterfaceImpl::GetBroadPhaseLayer(uint32_t layer) const
{
    const PhysicsLayer* runtimeLayer = FindRuntimeLayer(layer);
    if (!runtimeLayer)
        return BroadPhaseLayers::MOVING;
    return runtimeLayer->isStatic ? BroadPhaseLayers::NON_MOVING : BroadPhaseLayers::MOVING;
}

const char* BPLayerInterfaceImpl::GetBroadPhaseLayerName(uint8_t layer) const
{
    switch (layer)
    {
    case BroadPhaseLayers::NON_MOVING:
        return "NON_MOVING";
    case BroadPhaseLayers::MOVING:
        return "MOVING";
    default:
        return "INVALID";
    }
}

bool ObjectVsBroadPhaseLayerFilterImpl::ShouldCollide(uint32_t layer, uint8_t broadPhaseLayer) const
{
    const PhysicsLayer* runtimeLayer = FindRuntimeLayer(layer);
    if (!runtimeLayer)
        return true;
    return !runtimeLayer->isStatic || broadPhaseLayer == BroadPhaseLayers::MOVING;
}

bool ObjectLayerPairFilterImpl::ShouldCollide(uint32_t a, uint32_t b) const
{
    const PhysicsLayer* runtimeLayer = FindRuntimeLayer(a);
    if (!runtimeLayer)
        return false;
    // Mask 5 has bits 0 and 2 set, so b = 2 and b = 34 pass and b = 1 does not.
    return MaskedLayerFilter(runtimeLayer->mask).ShouldCollide(b);
}
