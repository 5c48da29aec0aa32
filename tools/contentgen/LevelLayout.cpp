/*
 * Describes the level as axis-aligned boxes and wedge-shaped ramps, with its doors, route and
 * anchors, and builds the render model from the same blocks. MakeLayout fills the tables once and
 * GetLevelLayout shares the result. LevelModelScene goes through the blocks once per surface, and
 * AddBlock and AddFace turn each block into flat-shaded triangles, giving one mesh, material and
 * node per surface. Coordinates are the level's own throughout, with y up, so the nodes need no
 * translation.
 */
#include "LevelLayout.h"

#include "ProceduralTextures.h"

#include <array>
#include <cmath>

namespace contentgen
{
    namespace
    {
        constexpr float kGroundY = 0.0f;
        constexpr float kFloorY = 2.5f;     // the building, the yards and the corridor
        constexpr float kRoofY = 5.0f;      // the shed the second wave drops from
        constexpr float kGoalY = 8.6f;
        constexpr float kWallHeight = 3.0f;
        // Walls are 0.5 thick, centred on the line they are given: the one at x = 9 fills 8.75 to
        // 9.25. The doors' boxes are 0.6 thick and so stand 0.05 proud on both sides.
        constexpr float kHalfWall = 0.25f;

        // Corners come as x, z pairs, followed by the heights. They are stored unsorted as min and
        // max, so x0, z0 and bottom must be the smaller values.
        LevelBlock Floor(LevelSurface surface, float x0, float z0, float x1, float z1, float bottom, float top)
        {
            return {surface, {{x0, bottom, z0}, {x1, top, z1}}, RampRise::None};
        }

        // A wall along X (at z) or along Z (at x), standing on `floor`.
        LevelBlock WallAlongX(float x0, float x1, float z, float floor)
        {
            // On kFloorY a wall reaches from 2.5 to 5.5. Its ends are not lengthened by the half
            // thickness, so they stop right at x0 and x1.
            return {LevelSurface::Wall, {{x0, floor, z - kHalfWall}, {x1, floor + kWallHeight, z + kHalfWall}}, RampRise::None};
        }

        LevelBlock WallAlongZ(float x, float z0, float z1, float floor)
        {
            return {LevelSurface::Wall, {{x - kHalfWall, floor, z0}, {x + kHalfWall, floor + kWallHeight, z1}}, RampRise::None};
        }

        LevelLayout MakeLayout()
        {
            LevelLayout level;
            std::vector<LevelBlock>& b = level.blocks;

            // Start yard (z 0..68) and arena (z 68..112) on the ground.
            b.push_back(Floor(LevelSurface::Ground, -20, 0, 20, 112, kGroundY - 1, kGroundY));
            // Openings are left by splitting a wall in two, so a door's box has to match the gap
            // between the pieces.
            b.push_back(WallAlongX(-20, 20, 0, kGroundY));
            b.push_back(WallAlongZ(-20, 0, 112, kGroundY));
            b.push_back(WallAlongZ(20, 0, 112, kGroundY));
            // This piece and the next leave x 8.5 to 13 open, the width of door 1.
            b.push_back(WallAlongX(-20, 8.5f, 68, kGroundY));
            b.push_back(WallAlongX(13, 20, 68, kGroundY));
            // Stops at x = -2, where the ramp begins. Past the ramp, from x = 9 on, the side of
            // the raised building floor and the wall on top of it close the arena.
            b.push_back(WallAlongX(-20, -2, 112, kGroundY));
            // The shed whose roof the fast wave drops from.
            b.push_back(Floor(LevelSurface::Roof, -12, 41, -1, 52, kGroundY, kRoofY));
            // The ramp from the arena up to the landing before the building.
            b.push_back({LevelSurface::Ramp, {{-2, kGroundY, 100}, {9, kFloorY, 112}}, RampRise::TowardsPlusZ});

            // The raised floors: landing, building, east yard, corridor, west yard.
            b.push_back(Floor(LevelSurface::Plateau, -2, 112, 9, 136, kGroundY, kFloorY));
            // The raised floors meet edge to edge without overlapping, so no two tops lie in the
            // same plane and flicker. Each reaches down to kGroundY, which leaves no gap under its
            // edges.
            b.push_back(Floor(LevelSurface::Plateau, 9, 112, 31, 146, kGroundY, kFloorY));
            b.push_back(Floor(LevelSurface::Plateau, 31, 112, 78, 175, kGroundY, kFloorY));
            b.push_back(Floor(LevelSurface::Plateau, 9, 146, 31, 162, kGroundY, kFloorY));
            b.push_back(Floor(LevelSurface::Plateau, -62, 136, 9, 192, kGroundY, kFloorY));

            // Landing.
            b.push_back(WallAlongZ(-2, 112, 136, kFloorY));
            // Building: door 2 in its west wall, door 3 in its east wall.
            b.push_back(WallAlongX(9, 31, 112, kFloorY));
            // Together with the next piece leaves z 128 to 132.5 open for door 2; the east wall
            // below leaves 119.5 to 124 for door 3 in the same way.
            b.push_back(WallAlongZ(9, 112, 128, kFloorY));
            b.push_back(WallAlongZ(9, 132.5f, 146, kFloorY));
            b.push_back(WallAlongZ(31, 112, 119.5f, kFloorY));
            b.push_back(WallAlongZ(31, 124, 146, kFloorY));
            b.push_back(WallAlongX(9, 31, 146, kFloorY));
            // East yard: door 4 leads west into the corridor.
            b.push_back(WallAlongX(31, 78, 112, kFloorY));
            b.push_back(WallAlongZ(78, 112, 175, kFloorY));
            b.push_back(WallAlongX(31, 78, 175, kFloorY));
            // Carries on the building's east wall from z = 146; the gap from 152 to 158.5 is door
            // 4.
            b.push_back(WallAlongZ(31, 146, 152, kFloorY));
            b.push_back(WallAlongZ(31, 158.5f, 175, kFloorY));
            // Corridor, open to the west yard.
            b.push_back(WallAlongX(9, 31, 162, kFloorY));
            // West yard.
            b.push_back(WallAlongX(-62, 9, 136, kFloorY));
            b.push_back(WallAlongZ(-62, 136, 192, kFloorY));
            b.push_back(WallAlongX(-62, 9, 192, kFloorY));
            // Starts at z = 162, the corridor's far wall, so the line x = 9 stays open from 146 to
            // 162.
            b.push_back(WallAlongZ(9, 162, 192, kFloorY));
            // The goal platform and its ramp; door 5 stands at the ramp's top.
            b.push_back(Floor(LevelSurface::Goal, -60, 160, -48, 171, kFloorY, kGoalY));
            // Climbs from 2.5 at x = -24 to 8.6 at x = -48, where it meets the platform's edge;
            // being 9 wide, it leaves 1 unit of the edge free on either side.
            b.push_back({LevelSurface::Ramp, {{-48, kFloorY, 161}, {-24, kGoalY, 170}}, RampRise::TowardsMinusX});

            // Each box fills its gap in the walls exactly. Door 5 has no wall around it: it spans
            // the platform's whole edge, z 160 to 171, and starts 0.3 below the platform's top.
            level.doors = {
                {"door1", {{8.5f, kGroundY, 67.7f}, {13, kGroundY + kWallHeight, 68.3f}}, {10.75f, 3.6f, 67.2f}},
                {"door2", {{8.7f, kFloorY, 128}, {9.3f, kFloorY + kWallHeight, 132.5f}}, {8.2f, 6.1f, 130.25f}},
                {"door3", {{30.7f, kFloorY, 119.5f}, {31.3f, kFloorY + kWallHeight, 124}}, {30.2f, 6.1f, 121.75f}},
                {"door4", {{30.7f, kFloorY, 152}, {31.3f, kFloorY + kWallHeight, 158.5f}}, {31.8f, 6.1f, 155.25f}},
                {"door5", {{-48.3f, kGoalY - 0.3f, 160}, {-47.7f, kGoalY + kWallHeight, 171}}, {-46.8f, 12.2f, 165.5f}},
            };
            // Covers the building's floor area at 5.6, just 0.1 above the top of its walls.
            level.hidePlane = {{9, 5.6f, 112}, {31, 5.6f, 146}};
            level.playerStart = {0, kGroundY, 8};

            // Points are x and z, in the order they are walked. The flag is true at the points
            // whose notes name a wave or the yard of 300, and false at those only passed through.
            level.route = {
                {5.88f, 43.25f, true},       // the roof wave spawns; clear it and the first wave
                {10.75f, 60.65f, false},     // checkpoint 0, through door 1
                {10.844f, 75.042f, true},    // door 1 closes: the chad and the fast wave
                {3.5f, 98, false},           // the foot of the ramp
                {3.5f, 113, false},
                {5.72489f, 128.65347f, false},   // checkpoint 1, through door 2
                {11.6675825f, 131.62785f, true}, // door 2 closes: the indoor wave
                {18.938995f, 123.13555f, false}, // checkpoint 2, through door 3
                {34.63745f, 121.02752f, true},   // door 3 closes: the yard of 300
                {34.842846f, 155.75023f, false}, // checkpoint 3, through door 4
                {8.697355f, 155.04105f, true},   // door 4 closes: three waves of 500
                {-22, 165.5f, false},        // the foot of the goal ramp, up through door 5
                {-54.15214f, 165.51457f, false},
            };

            // Most route points appear here again with the same x and z, such as "roof" and
            // "door1_close", so moving one means changing both tables. The flag is true for the
            // waves and "chad", all of which have 0 as their number; the roof, door-closing and
            // goal entries have a number above 0.
            level.anchors = {
                {"init wave", {-0.179f, 1, 26.682f}, 0, true},
                {"roof", {5.88f, 0, 43.25f}, 7.5f, false},
                {"roof wave", {-6.3466f, 5, 46.4766f}, 0, true},
                {"checkpoint 0", {10.75f, 0, 60.65f}, 0, false},
                {"door1_close", {10.844f, 2, 75.042f}, 3.5f, false},
                {"chad", {-15.374444f, 3, 88.3885f}, 0, true},
                {"arena wave", {1.3199927f, 3, 104.84073f}, 0, true},
                {"checkpoint 1", {5.72489f, 3, 128.65347f}, 0, false},
                {"door2_close", {11.6675825f, 3, 131.62785f}, 1.67f, false},
                {"indoor wave", {15.708334f, 3, 124.26817f}, 0, true},
                {"checkpoint 2", {18.938995f, 3, 123.13555f}, 0, false},
                {"door3_close", {34.63745f, 3, 121.02752f}, 1.9f, false},
                {"yard wave", {55.265972f, 5, 152.82094f}, 0, true},
                {"checkpoint 3", {34.842846f, 3, 155.75023f}, 0, false},
                {"door4_close_1", {8.697355f, 3, 155.04105f}, 3.8f, false},
                {"door4_close_1 wave", {-15.99447f, 5.6f, 148.37071f}, 0, true},
                {"door4_close_2 wave", {0.1325413f, 3, 170.07346f}, 0, true},
                {"door4_close_3 wave", {0.80054677f, 3, 182.22063f}, 0, true},
                {"goal", {-54.15214f, 8.6f, 165.51457f}, 1, false},
            };
            return level;
        }

        using Corner = std::array<float, 3>;

        // The eight corners, bit 0 = max x, bit 1 = max y, bit 2 = max z; a ramp's top corners at
        // its low end come down to the bottom.
        std::array<Corner, 8> CornersOf(const LevelBlock& block)
        {
            // Corner 5, for example, is binary 101: max x, min y, max z. AddBlock relies on this
            // numbering.
            std::array<Corner, 8> corners;
            for (int i = 0; i < 8; ++i)
            {
                const bool maxX = i & 1, maxY = i & 2, maxZ = i & 4;
                corners[i] = {maxX ? block.box.max.x : block.box.min.x, maxY ? block.box.max.y : block.box.min.y,
                              maxZ ? block.box.max.z : block.box.min.z};
                // A ramp rising towards plus Z is low at min z, one rising towards minus X is low
                // at max x. For a block without a rise both tests fail and the full box remains.
                const bool lowEnd = (block.rise == RampRise::TowardsPlusZ && !maxZ) ||
                                    (block.rise == RampRise::TowardsMinusX && maxX);
                if (maxY && lowEnd)
                    corners[i][1] = block.box.min.y;
            }
            return corners;
        }

        Corner Sub(const Corner& a, const Corner& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
        // The result's length is twice the area of the triangle that a and b span, which AddFace
        // uses to spot collapsed triangles.
        Corner Cross(const Corner& a, const Corner& b)
        {
            return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        }
        float Dot(const Corner& a, const Corner& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

        // One flat face through four corners (two may coincide), facing along `outward`.
        void AddFace(MeshData& mesh, std::array<Corner, 4> quad, const Corner& outward)
        {
            // The quad is two triangles sharing the edge from corner 0 to corner 2. A ramp's side
            // has corners 0 and 1 in the same place, so the first triangle has no area and gives
            // no normal; the larger of the two products is the one to trust.
            Corner normal = Cross(Sub(quad[1], quad[0]), Sub(quad[2], quad[0]));
            const Corner other = Cross(Sub(quad[2], quad[0]), Sub(quad[3], quad[0]));
            if (Dot(other, other) > Dot(normal, normal))
                normal = other;
            const float length = std::sqrt(Dot(normal, normal));
            // A ramp's low end shrinks to a line, leaving both triangles empty. Dropping the face
            // here also prevents dividing by zero below.
            if (length < 1e-6f)
                return;
            // Only the sign against outward matters, so a rough direction will do: a ramp's
            // sloping top is passed straight up.
            if (Dot(normal, outward) < 0)
            {
                // Exchanging corners 1 and 3 walks the quad the other way round, so its triangles
                // run counter-clockwise seen from outside, which glTF takes as the front. The
                // normal has to flip along with them.
                std::swap(quad[1], quad[3]);
                normal = {-normal[0], -normal[1], -normal[2]};
            }
            normal = {normal[0] / length, normal[1] / length, normal[2] / length};
            // Texture coordinates project the face on the plane it is closest to.
            const int axis = std::fabs(normal[0]) > std::fabs(normal[1]) ? (std::fabs(normal[0]) > std::fabs(normal[2]) ? 0 : 2)
                                                                         : (std::fabs(normal[1]) > std::fabs(normal[2]) ? 1 : 2);
            // Floors and ramp tops take x and z; walls take their horizontal direction as u and
            // height as v, so bricks lie level on both kinds of wall.
            const int uAxis = axis == 0 ? 2 : 0, vAxis = axis == 1 ? 2 : 1;
            // Taken before the vertices are added, so the quad's corners become first to first +
            // 3. Each face has vertices of its own, since sharing them would force one normal on
            // faces that meet at an edge.
            const uint32_t first = uint32_t(mesh.VertexCount());
            for (const Corner& p : quad)
            {
                mesh.positions.insert(mesh.positions.end(), p.begin(), p.end());
                mesh.normals.insert(mesh.normals.end(), normal.begin(), normal.end());
                // One texture repeat covers 2 units, so a wall 3 high shows 1.5 of them. Using
                // level positions instead of starting at 0 lets the pattern run on across
                // neighbouring blocks.
                mesh.uvs.push_back(p[uAxis] * 0.5f);
                mesh.uvs.push_back(p[vAxis] * 0.5f);
            }
            // Skips a triangle whose corners coincide, so a ramp's side gives one triangle instead
            // of two. The unused vertex stays in the mesh.
            const auto addTriangle = [&](uint32_t a, uint32_t c, uint32_t d) {
                const Corner area = Cross(Sub(quad[c], quad[a]), Sub(quad[d], quad[a]));
                if (Dot(area, area) > 1e-12f)
                    mesh.indices.insert(mesh.indices.end(), {first + a, first + c, first + d});
            };
            addTriangle(0, 1, 2);
            addTriangle(0, 2, 3);
        }

        // Corners must go around the face, each differing from the next in one bit; the direction
        // doesn't matter, as AddFace corrects it. A box gives 24 vertices and 36 indices. A ramp
        // loses its low end and half of each side, leaving 20 vertices and 24 indices.
        void AddBlock(MeshData& mesh, const LevelBlock& block)
        {
            const std::array<Corner, 8> c = CornersOf(block);
            AddFace(mesh, {c[1], c[3], c[7], c[5]}, {1, 0, 0});
            AddFace(mesh, {c[0], c[4], c[6], c[2]}, {-1, 0, 0});
            AddFace(mesh, {c[2], c[6], c[7], c[3]}, {0, 1, 0});
            AddFace(mesh, {c[0], c[1], c[5], c[4]}, {0, -1, 0});
            AddFace(mesh, {c[4], c[5], c[7], c[6]}, {0, 0, 1});
            AddFace(mesh, {c[0], c[2], c[3], c[1]}, {0, 0, -1});
        }

        // How one surface appears in the model; the name serves for its material, mesh and node
        // alike.
        struct SurfaceLook
        {
            LevelSurface surface;
            const char* name;
            float tint[4];
        };

        // Row order is the order of the meshes in the file. A surface without a row would stay in
        // the layout but be missing from the model.
        constexpr SurfaceLook kSurfaces[] = {
            {LevelSurface::Ground, "Ground", {0.42f, 0.40f, 0.34f, 1}},
            {LevelSurface::Plateau, "Plateau", {0.55f, 0.53f, 0.50f, 1}},
            {LevelSurface::Wall, "Walls", {1, 1, 1, 1}},
            {LevelSurface::Ramp, "Ramps", {0.62f, 0.58f, 0.48f, 1}},
            {LevelSurface::Roof, "Roof", {0.45f, 0.32f, 0.26f, 1}},
            {LevelSurface::Goal, "GoalPlatform", {0.85f, 0.78f, 0.45f, 1}},
        };

        constexpr uint8_t kStone[4] = {200, 200, 196, 255};
        constexpr uint8_t kStoneDark[4] = {160, 158, 150, 255};
        constexpr uint8_t kBrick[4] = {120, 62, 48, 255};
        constexpr uint8_t kMortar[4] = {170, 165, 150, 255};
    }

    const LevelLayout& GetLevelLayout()
    {
        // Built on the first call and kept until the program ends, so callers may hold on to the
        // reference. Initialising a local static is thread-safe in C++.
        static const LevelLayout layout = MakeLayout();
        return layout;
    }

    GlbScene LevelModelScene()
    {
        GlbScene scene;
        // The order matters: stone is texture 0 and bricks texture 1, the numbers the materials
        // below use. Texture coordinates run far past 1, so both textures have to repeat.
        scene.textures.push_back({"level_stone", EncodePng(MakeChecker(64, 4, kStone, kStoneDark)), false, false});
        scene.textures.push_back({"level_bricks", EncodePng(MakeBricks(128, 8, kBrick, kMortar)), false, false});
        for (const SurfaceLook& look : kSurfaces)
        {
            MeshData mesh;
            for (const LevelBlock& block : GetLevelLayout().blocks)
                if (block.surface == look.surface)
                    AddBlock(mesh, block);
            // A surface without blocks gets neither material nor mesh, so the indices below come
            // from the lists' sizes and not from the row in kSurfaces.
            if (mesh.indices.empty())
                continue;
            // The tint multiplies the texture, so the surfaces that share the stone texture still
            // differ in colour. The walls' tint is all ones and leaves the bricks as painted.
            GlbMaterial material{look.name, {look.tint[0], look.tint[1], look.tint[2], look.tint[3]},
                                 look.surface == LevelSurface::Wall ? 1 : 0};
            scene.materials.push_back(material);
            // The mesh is moved from and must not be used after this; its material is the one just
            // added.
            scene.meshes.push_back({look.name, std::move(mesh), int(scene.materials.size() - 1), {}});
            GlbNode node;
            node.name = look.name;
            node.mesh = int(scene.meshes.size() - 1);
            // The list's size before the push is the index the new node is about to get, so this
            // line has to come first.
            scene.rootNodes.push_back(int(scene.nodes.size()));
            scene.nodes.push_back(node);
        }
        return scene;
    }

    std::string LevelModelOptions()
    {
        // The two spaces before precalculatePhysics place it under ModelMeta, so they have to
        // survive any edit to the text.
        return "# The level's static geometry: its collision shapes are baked into the converted model.\n"
               "ModelMeta:\n  precalculatePhysics: true\n";
    }
}
