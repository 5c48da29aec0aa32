#pragma once
// Albedo atlases of the actors and props (the cells of BlockMesh's atlas, one
// role each) and the touch stick images. Every image comes from a seeded hash,
// so its bytes are the same on every run.

#include "ProceduralTextures.h"

namespace contentgen
{
    // The cells of the actors' atlas.
    enum ActorCell
    {
        CellFace, CellHeadSide, CellHeadTop, CellHeadBack,
        CellShirtFront, CellShirtBack, CellShirtSide, CellSleeve,
        CellSkin, CellHand, CellPants, CellBelt,
        CellShoe, CellSole, CellGunMetal, CellGunGrip,
    };

    // The cells of the props' atlas (grenade and pickups).
    enum PropCell
    {
        CellDarkMetal, CellLightMetal, CellWood, CellGrenadeBody,
        CellCrateSide, CellCrateTop, CellRubber, CellBrass,
    };

    constexpr uint32_t actorAtlasSize = 128;
    constexpr int zombieVariantCount = 3;

    // variant in [0, zombieVariantCount): skin, clothes, hair and wounds differ; the layout is shared.
    Image MakeZombieAlbedo(int variant);
    Image MakeSurvivorAlbedo();
    Image MakePropAtlas();

    // Touch sticks, white with alpha for the UI to tint: a ring over a faint disc, and a solid knob.
    Image MakeStickBase(uint32_t size);
    Image MakeStickKnob(uint32_t size);
}
