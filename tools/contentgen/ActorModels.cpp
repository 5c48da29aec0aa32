/*
 * Builds the actor models as glTF scenes from boxes and ellipsoids. A scene starts as one textured
 * mesh on node 0; the humanoids then get a skeleton and clips on top, while the props stay rigid
 * and share one atlas image. Parts refer to each other by index, so the order in which textures,
 * materials, meshes and nodes are added is part of the result.
 */
#include "ActorModels.h"

#include "ActorTextures.h"
#include "BlockMesh.h"
#include "HumanoidClips.h"

#include <iterator>

namespace contentgen
{
    namespace
    {
        // Node 0 carries the mesh, so the bones start at 1. The skeleton and the clips must be
        // given the same number, or the clips would move the wrong nodes.
        constexpr int kFirstBoneNode = 1;

        // Bone does not convert to int by itself, and the block tables store the bone as a plain
        // int.
        constexpr int J(Bone bone) { return int(bone); }

        // Faces: left (+X), right (-X), top, bottom, front (+Z), back (-Z).
        const BlockPart kBody[] = {
            {J(Bone::Hips), {0, 0.95f, 0}, {0.34f, 0.18f, 0.2f}, {CellBelt, CellBelt, CellPants, CellPants, CellBelt, CellBelt}},
            {J(Bone::Spine), {0, 1.16f, 0}, {0.32f, 0.24f, 0.19f},
             {CellShirtSide, CellShirtSide, CellShirtSide, CellShirtSide, CellShirtFront, CellShirtBack}},
            {J(Bone::Chest), {0, 1.415f, 0}, {0.4f, 0.27f, 0.23f},
             {CellShirtSide, CellShirtSide, CellShirtSide, CellShirtSide, CellShirtFront, CellShirtBack}},
            {J(Bone::Head), {0, 1.575f, 0}, {0.1f, 0.06f, 0.1f}, {CellSkin, CellSkin, CellSkin, CellSkin, CellSkin, CellSkin}},
            {J(Bone::Head), {0, 1.73f, 0.01f}, {0.24f, 0.26f, 0.25f},
             {CellHeadSide, CellHeadSide, CellHeadTop, CellSkin, CellFace, CellHeadBack}},
            {J(Bone::LeftUpperArm), {0.26f, 1.365f, 0}, {0.11f, 0.33f, 0.12f},
             {CellSleeve, CellSleeve, CellShirtSide, CellSleeve, CellSleeve, CellSleeve}},
            {J(Bone::LeftLowerArm), {0.26f, 1.08f, 0}, {0.1f, 0.24f, 0.1f},
             {CellSkin, CellSkin, CellSkin, CellSkin, CellSkin, CellSkin}},
            {J(Bone::LeftLowerArm), {0.26f, 0.905f, 0}, {0.09f, 0.11f, 0.11f},
             {CellHand, CellHand, CellHand, CellHand, CellHand, CellHand}},
            {J(Bone::RightUpperArm), {-0.26f, 1.365f, 0}, {0.11f, 0.33f, 0.12f},
             {CellSleeve, CellSleeve, CellShirtSide, CellSleeve, CellSleeve, CellSleeve}},
            {J(Bone::RightLowerArm), {-0.26f, 1.08f, 0}, {0.1f, 0.24f, 0.1f},
             {CellSkin, CellSkin, CellSkin, CellSkin, CellSkin, CellSkin}},
            {J(Bone::RightLowerArm), {-0.26f, 0.905f, 0}, {0.09f, 0.11f, 0.11f},
             {CellHand, CellHand, CellHand, CellHand, CellHand, CellHand}},
            {J(Bone::LeftUpperLeg), {0.09f, 0.705f, 0}, {0.15f, 0.43f, 0.17f},
             {CellPants, CellPants, CellPants, CellPants, CellPants, CellPants}},
            {J(Bone::LeftLowerLeg), {0.09f, 0.29f, 0}, {0.13f, 0.42f, 0.14f},
             {CellPants, CellPants, CellPants, CellPants, CellPants, CellPants}},
            {J(Bone::LeftLowerLeg), {0.09f, 0.04f, 0.04f}, {0.13f, 0.08f, 0.25f},
             {CellShoe, CellShoe, CellShoe, CellSole, CellShoe, CellShoe}},
            {J(Bone::RightUpperLeg), {-0.09f, 0.705f, 0}, {0.15f, 0.43f, 0.17f},
             {CellPants, CellPants, CellPants, CellPants, CellPants, CellPants}},
            {J(Bone::RightLowerLeg), {-0.09f, 0.29f, 0}, {0.13f, 0.42f, 0.14f},
             {CellPants, CellPants, CellPants, CellPants, CellPants, CellPants}},
            {J(Bone::RightLowerLeg), {-0.09f, 0.04f, 0.04f}, {0.13f, 0.08f, 0.25f},
             {CellShoe, CellShoe, CellShoe, CellSole, CellShoe, CellShoe}},
        };

        // The pistol in the right hand, in the bind pose (the arm hanging): the barrel
        // points down along the arm, the slide lies in front of the hand (+Z) and the
        // grip behind it, so with the arm held out the barrel points forward, the grip down.
        const BlockPart kPistol[] = {
            {J(Bone::RightLowerArm), {-0.26f, 0.8f, 0.085f}, {0.06f, 0.34f, 0.07f},
             {CellGunMetal, CellGunMetal, CellGunMetal, CellGunMetal, CellGunMetal, CellGunMetal}},
            {J(Bone::RightLowerArm), {-0.26f, 0.9f, -0.075f}, {0.05f, 0.07f, 0.11f},
             {CellGunGrip, CellGunGrip, CellGunGrip, CellGunGrip, CellGunGrip, CellGunGrip}},
        };

        // One mesh on one root node with one material showing the texture.
        GlbScene TexturedMeshScene(const char* meshName, MeshData mesh, const char* materialName,
                                   const char* textureName, const Image& albedo)
        {
            // The zeros below are indices into the scene's own lists: the material uses texture 0,
            // the mesh material 0, the node mesh 0, and the root list names node 0. They hold
            // because the scene starts empty and gets one of each.
            GlbScene scene;
            scene.textures.push_back({textureName, EncodePng(albedo), false, false});
            scene.materials.push_back(GlbMaterial{materialName, {1, 1, 1, 1}, 0});
            scene.meshes.push_back({meshName, std::move(mesh), 0, {}});
            GlbNode node;
            node.name = meshName;
            node.mesh = 0;
            scene.nodes.push_back(node);
            scene.rootNodes.push_back(0);
            return scene;
        }

        // The mesh scene has to come first, since it takes node 0 and leaves the numbers from
        // kFirstBoneNode on to the bones. The rest pose is passed to the skeleton and leaves the
        // mesh data as it is.
        GlbScene HumanoidScene(const char* meshName, MeshData body, const char* materialName, const char* textureName,
                               const Image& albedo, const Pose& restPose)
        {
            GlbScene scene = TexturedMeshScene(meshName, std::move(body), materialName, textureName, albedo);
            scene.nodes[0].skin = 0;
            AddHumanoidSkeleton(scene, kFirstBoneNode, restPose);
            return scene;
        }

        // Props have no skin. Each file carries its own copy of the atlas, under the same material
        // and texture names.
        GlbScene PropScene(const char* name, MeshData mesh)
        {
            return TexturedMeshScene(name, std::move(mesh), "Props", "props", MakePropAtlas());
        }

        // Position is the centre of the block and size its full extent: y 0.1 with height 0.2
        // spans 0..0.2. The -1 stands where the body parts name a bone, and all six faces show the
        // same atlas cell.
        BlockPart PropBlock(float x, float y, float z, float sx, float sy, float sz, int cell)
        {
            return BlockPart{-1, {x, y, z}, {sx, sy, sz}, {cell, cell, cell, cell, cell, cell}};
        }

        // The point (x, y, z) is the middle of the underside: the body's centre lies 0.085 above y
        // and its vertical radius is 0.085 too, so the grenade stands on y.
        void AppendGrenade(MeshData& mesh, float x, float y, float z)
        {
            const float body[3] = {x, y + 0.085f, z}, radii[3] = {0.07f, 0.085f, 0.07f};
            AppendEllipsoid(mesh, body, radii, CellGrenadeBody, -1);
            // Spans 0.17 to 0.21 above y, so it begins exactly where the body ends, at 2 x 0.085 =
            // 0.17.
            AppendBlock(mesh, PropBlock(x, y + 0.19f, z, 0.04f, 0.04f, 0.04f, CellDarkMetal));
            AppendBlock(mesh, PropBlock(x, y + 0.15f, z + 0.06f, 0.02f, 0.11f, 0.015f, CellLightMetal));
            // Spans x 0.02 to 0.05 from the middle, so it touches the side of the top block, which
            // is 0.02 wide to either side.
            AppendBlock(mesh, PropBlock(x + 0.035f, y + 0.205f, z, 0.03f, 0.01f, 0.03f, CellBrass));
        }

        // Lets a prop be written as a list in the call. The list's array lives until the end of
        // that call's full expression, so it is still there while the mesh is built.
        MeshData Blocks(std::initializer_list<BlockPart> parts)
        {
            return MakeBlockMesh(parts.begin(), parts.size());
        }
    }

    GlbScene ZombieScene()
    {
        // The embedded texture is variant 0, the same image as textures/zombie1.png. The default
        // pose leaves the skeleton's rest pose without changes of its own.
        GlbScene scene = HumanoidScene("Zombie", MakeBlockMesh(kBody, std::size(kBody)), "ZombieSkin", "zombie1",
                                       MakeZombieAlbedo(0), Pose{});
        // The clips are appended in this order and stored under these names, so code that picks a
        // clip by name or position depends on both.
        scene.animations.push_back(MakeHumanoidClip("Walk", kFirstBoneNode, ZombieWalkKeys()));
        scene.animations.push_back(MakeHumanoidClip("Roll", kFirstBoneNode, ZombieRollKeys()));
        scene.animations.push_back(MakeHumanoidClip("Attack", kFirstBoneNode, ZombieAttackKeys()));
        scene.animations.push_back(MakeHumanoidClip("Dead", kFirstBoneNode, ZombieDeadKeys()));
        return scene;
    }

    GlbScene SurvivorScene()
    {
        MeshData body = MakeBlockMesh(kBody, std::size(kBody));
        // The pistol becomes part of the body mesh and uses the same texture. Its blocks name the
        // right lower arm, so they follow that bone in any pose.
        for (const BlockPart& part : kPistol)
            AppendBlock(body, part);
        // The hold pose is the rest pose here, while the blocks are laid out with the arms
        // hanging.
        GlbScene scene = HumanoidScene("Survivor", std::move(body), "SurvivorSkin", "survivor", MakeSurvivorAlbedo(),
                                       SurvivorHoldPose());
        scene.animations.push_back(MakeHumanoidClip("Idle", kFirstBoneNode, SurvivorIdleKeys()));
        return scene;
    }

    GlbScene GrenadeScene()
    {
        MeshData mesh;
        AppendGrenade(mesh, 0, 0, 0);
        return PropScene("Grenade", std::move(mesh));
    }

    // The gun lies along Z with the muzzle at +Z, from -0.47 at the stock to 0.61 at the barrel.
    // The magazine spans y 0..0.16, so its foot is the lowest point and the model stands on y = 0.
    GlbScene RiflePickupScene()
    {
        return PropScene("RiflePickup", Blocks({
            PropBlock(0, 0.16f, -0.34f, 0.05f, 0.1f, 0.26f, CellWood),          // stock
            PropBlock(0, 0.19f, 0.0f, 0.06f, 0.09f, 0.4f, CellDarkMetal),       // receiver
            PropBlock(0, 0.205f, 0.4f, 0.03f, 0.03f, 0.42f, CellDarkMetal),     // barrel
            PropBlock(0, 0.18f, 0.3f, 0.055f, 0.06f, 0.2f, CellWood),           // handguard
            PropBlock(0, 0.08f, 0.07f, 0.04f, 0.16f, 0.07f, CellLightMetal),    // magazine
            PropBlock(0, 0.1f, -0.1f, 0.04f, 0.1f, 0.05f, CellRubber),          // grip
            PropBlock(0, 0.25f, -0.02f, 0.02f, 0.03f, 0.08f, CellDarkMetal),    // sight
        }));
    }

    // Laid out along Z like the rifle. The barrel and magazine tube both start at z 0.05, where
    // the receiver ends (-0.08 + 0.13), and the pump is thicker than the tube, so it encloses it
    // from z 0.12 to 0.28.
    GlbScene ShotgunPickupScene()
    {
        return PropScene("ShotgunPickup", Blocks({
            PropBlock(0, 0.085f, -0.36f, 0.05f, 0.13f, 0.28f, CellWood),        // stock
            PropBlock(0, 0.07f, -0.17f, 0.045f, 0.09f, 0.06f, CellWood),        // grip
            PropBlock(0, 0.15f, -0.08f, 0.06f, 0.08f, 0.26f, CellDarkMetal),    // receiver
            PropBlock(0, 0.17f, 0.33f, 0.035f, 0.035f, 0.56f, CellDarkMetal),   // barrel
            PropBlock(0, 0.13f, 0.25f, 0.03f, 0.03f, 0.4f, CellDarkMetal),      // magazine tube
            PropBlock(0, 0.13f, 0.2f, 0.055f, 0.055f, 0.16f, CellWood),         // pump
        }));
    }

    GlbScene GrenadeBoxScene()
    {
        MeshData mesh;
        // Only the third face, the top, has its own cell. The crate spans y 0..0.2.
        AppendBlock(mesh, BlockPart{-1, {0, 0.1f, 0}, {0.4f, 0.2f, 0.3f},
                                    {CellCrateSide, CellCrateSide, CellCrateTop, CellCrateSide, CellCrateSide, CellCrateSide}});
        // The grenades stand at y 0.2, on the crate's top. At 0.12 from the middle with a radius
        // of 0.07 they reach x 0.19, just inside the crate's half width of 0.2.
        AppendGrenade(mesh, -0.12f, 0.2f, 0.02f);
        AppendGrenade(mesh, 0.12f, 0.2f, -0.02f);
        return PropScene("GrenadeBox", std::move(mesh));
    }
}
