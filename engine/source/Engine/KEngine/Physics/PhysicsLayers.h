#pragma once
// The layer rules the world applies to every body pair, read from the runtime layers of the
// PhysicsSystem's settings. An index outside the table warns "unknown layer index".

#include <stdint.h>

namespace BroadPhaseLayers
{
    constexpr uint8_t NON_MOVING = 0;
    constexpr uint8_t MOVING = 1;
}

// Object layer (a runtime layer index) to broad-phase layer.
class BPLayerInterfaceImpl
{
public:
    uint32_t GetNumBroadPhaseLayers() const { return 2; }
    // NON_MOVING for a static layer, MOVING otherwise and for unknown indices.
    uint8_t GetBroadPhaseLayer(uint32_t layer) const;
    const char* GetBroadPhaseLayerName(uint8_t layer) const;
};

class ObjectVsBroadPhaseLayerFilterImpl
{
public:
    // A static layer only meets MOVING; others meet both; unknown indices meet everything.
    bool ShouldCollide(uint32_t layer, uint8_t broadPhaseLayer) const;
};

class ObjectLayerPairFilterImpl
{
public:
    // Bit (b mod 32) of layer a's mask; false for an unknown a. Only a's mask is read.
    bool ShouldCollide(uint32_t a, uint32_t b) const;
};

// The layers a query sees: bit (layer mod 32) of the mask; -1 sees every layer, 0 none.
class MaskedLayerFilter
{
public:
    explicit MaskedLayerFilter(int layerMask) : mask(layerMask) {}
    bool ShouldCollide(uint32_t layer) const { return (uint32_t(mask) >> (layer % 32)) & 1u; }

    int mask;
};
