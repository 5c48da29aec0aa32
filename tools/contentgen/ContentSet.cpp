/*
 * Assembles the generated assets in memory as pairs of path and bytes, then brings a directory in
 * line with them. GenerateContent collects sounds, the dusk environment, models and textures; the
 * scene functions describe models that AddModel encodes, while AddTexture and AddSound encode
 * images and samples. Failures travel back as false with a text in error, and the first one ends
 * the run. WriteContent is a separate step that compares each entry with the disk and replaces
 * only what differs, so it should be given a list whose generation succeeded.
 */
#include "ContentSet.h"

#include "ActorContent.h"
#include "BulletContent.h"
#include "GlbWriter.h"
#include "LevelScene.h"
#include "LookupTextures.h"
#include "ProceduralMeshes.h"
#include "ProceduralSounds.h"
#include "ProceduralTextures.h"
#include "native_file/NativeFiles.h"

#include <cmath>
#include <system_error>

namespace contentgen
{
    namespace fs = std::filesystem;

    namespace
    {
        constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
        constexpr uint8_t kGrey[4] = {96, 96, 96, 255};
        constexpr uint8_t kSmoke[4] = {200, 200, 200, 255};
        constexpr uint8_t kHole[4] = {10, 10, 10, 255};
        constexpr uint8_t kHoleRim[4] = {60, 55, 50, 255};
        // Physically based parameters of a decal: green metallic, blue roughness.
        constexpr uint8_t kHolePbr[4] = {0, 0, 230, 255};
        constexpr uint8_t kBrick[4] = {150, 60, 40, 255};
        constexpr uint8_t kMortar[4] = {200, 200, 190, 255};
        constexpr uint8_t kTeal[4] = {20, 160, 150, 255};
        constexpr uint8_t kAmber[4] = {240, 170, 30, 255};
        // Wet: not metallic, smooth.
        constexpr uint8_t kBloodPbr[4] = {0, 0, 80, 255};

        // Material, mesh and node all get index 0, and node 0 is a root. Callers rely on this:
        // they append further nodes from index 1, and a material with baseColorTexture 0 needs its
        // texture pushed first into the still empty list.
        GlbScene SingleMesh(const char* name, MeshData data, GlbMaterial material)
        {
            GlbScene scene;
            scene.materials.push_back(std::move(material));
            scene.meshes.push_back({name, std::move(data), 0, {}});
            GlbNode node;
            node.name = name;
            node.mesh = 0;
            scene.nodes.push_back(node);
            scene.rootNodes.push_back(0);
            return scene;
        }

        // Appends a rotation about x as x, y, z, w. Dividing by 360 instead of 180 gives the half
        // angle: 15 degrees become sin 7.5 = 0.1305 and cos 7.5 = 0.9914.
        void AppendQuaternionX(std::vector<float>& values, float degrees)
        {
            const float half = degrees * 3.14159265358979f / 360.0f;
            values.insert(values.end(), {std::sin(half), 0.0f, 0.0f, std::cos(half)});
        }

        bool AddModel(std::vector<GeneratedFile>& files, const char* path, const GlbScene& scene, std::string& error)
        {
            GeneratedFile file{path, {}};
            // The file joins the list only once it is encoded, so a failed model leaves no empty
            // entry behind. The path is put before the writer's own message to tell which model
            // failed.
            if (!WriteGlb(scene, file.bytes, error))
            {
                error = std::string(path) + ": " + error;
                return false;
            }
            files.push_back(std::move(file));
            return true;
        }

        bool AddTexture(std::vector<GeneratedFile>& files, const char* path, const Image& image, std::string& error)
        {
            GeneratedFile file{path, EncodePng(image)};
            // An empty result is how a failed encoding shows; it must not reach the list, or an
            // empty file would be written.
            if (file.bytes.empty())
            {
                error = std::string(path) + ": the image does not encode";
                return false;
            }
            files.push_back(std::move(file));
            return true;
        }

        // Option file of a texture that holds data, not colour: linear, clamped or tiled, no mips.
        void AddDataTextureOptions(std::vector<GeneratedFile>& files, const char* path, bool clamp, bool point)
        {
            std::string text = "TextureMeta:\n  hasMips: false\n  wrapMode: ";
            text += clamp ? "1" : "0";
            text += "\n  samplingMode: ";
            text += point ? "1" : "0";
            text += "\n  isSrgbIn: false\n  isSrgbOut: false\n";
            files.push_back({std::string(path) + ".meta", std::vector<uint8_t>(text.begin(), text.end())});
        }

        // Also serves for the decals' parameter maps, which hold one value over the whole surface.
        Image MakeSolid(uint32_t size, const uint8_t color[4])
        {
            Image image{size, size, {}};
            for (uint32_t i = 0; i < size * size; ++i)
                image.rgba.insert(image.rgba.end(), color, color + 4);
            return image;
        }

        // A one-colour texture and its option file: every filter reads the same colour, so it is
        // read by point without mips, which spares the anisotropic filtering of the default mode.
        bool AddSolidTexture(std::vector<GeneratedFile>& files, const char* path, uint32_t size, const uint8_t color[4],
                             std::string& error)
        {
            // The option file is added only after its texture, so a failure leaves no options
            // without an image.
            if (!AddTexture(files, path, MakeSolid(size, color), error))
                return false;
            const std::string text = "TextureMeta:\n  hasMips: false\n  samplingMode: 1\n";
            files.push_back({std::string(path) + ".meta", std::vector<uint8_t>(text.begin(), text.end())});
            return true;
        }

        void AddSound(std::vector<GeneratedFile>& files, const char* path, const Sound& sound)
        {
            files.push_back(GeneratedFile{path, EncodeWav(sound)});
        }

        // A file that cannot be read, for instance because it does not exist yet, counts as
        // different and is therefore written.
        bool SameContent(const fs::path& path, const std::vector<uint8_t>& bytes)
        {
            std::vector<uint8_t> existing;
            return native_file::ReadRegular(path.c_str(), existing) == native_file::ReadStatus::Read && existing == bytes;
        }

        bool WriteReplacing(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error)
        {
            std::error_code ec;
            // The error code overload keeps a failure from throwing. Its result is not examined;
            // the status of the replacement below decides whether the write succeeded.
            fs::create_directories(path.parent_path(), ec);
            if (native_file::Replace(path.c_str(), bytes.data(), bytes.size()) != native_file::ReplaceStatus::Done)
            {
                error = "cannot write '" + path.string() + "'";
                return false;
            }
            return true;
        }
    }

    GlbScene BoxScene()
    {
        GlbMaterial material{"Crate", {1, 1, 1, 1}, 0};
        GlbScene scene = SingleMesh("Box", MakeBox(1, 1, 1), material);
        // This becomes texture 0, the one the material names. It repeats and is magnified by
        // nearest, which keeps the checker's edges sharp.
        scene.textures.push_back({"crate_checker", EncodePng(MakeChecker(64, 8, kWhite, kGrey)), false, true});
        return scene;
    }

    GlbScene SphereScene()
    {
        return SingleMesh("Sphere", MakeSphere(0.5f, 24, 12), GlbMaterial{"Ball", {0.9f, 0.15f, 0.1f, 1}, -1});
    }

    GlbScene CapsuleScene()
    {
        GlbMaterial material{"CapsuleSurface", {1, 1, 1, 1}, 0};
        GlbScene scene = SingleMesh("Capsule", MakeCapsule(0.3f, 1.0f, 16, 6), material);
        // Clamped, so that filtering at one end of the gradient does not mix in the colour of the
        // other end.
        scene.textures.push_back({"capsule_gradient", EncodePng(MakeGradient(64, 16, kTeal, kAmber)), true, false});
        return scene;
    }

    GlbScene UnitCubeScene()
    {
        return SingleMesh("UnitCube", MakeBox(1, 1, 1), GlbMaterial{"Unit", {1, 1, 1, 1}, -1});
    }

    GlbScene UnitSphereScene()
    {
        return SingleMesh("UnitSphere", MakeSphere(1.0f, 24, 12), GlbMaterial{"Unit", {1, 1, 1, 1}, -1});
    }

    // Node indices are written out as numbers here, so the order of the pushes matters: the mesh
    // is 0, Hips 1 and Chest 2. The skin, the child list and the animation channels all refer to
    // these numbers.
    GlbScene CharacterScene()
    {
        constexpr float kRadius = 0.3f, kBodyHeight = 1.2f, kJointHeight = 0.9f;
        MeshData body = MakeCapsule(kRadius, kBodyHeight, 16, 6);
        // The capsule is centred on the origin and 1.2 + 2 * 0.3 = 1.8 high, so it is raised by
        // 0.9. This has to come before the skinning, because the joint height is measured from the
        // ground.
        for (size_t v = 0; v < body.VertexCount(); ++v)
            body.positions[v * 3 + 1] += kBodyHeight / 2 + kRadius;  // stand on y = 0
        SkinToTwoBones(body, kJointHeight, 0.3f);

        GlbScene scene = SingleMesh("Character", std::move(body), GlbMaterial{"Skin", {0.8f, 0.7f, 0.6f, 1}, -1});
        scene.nodes[0].skin = 0;
        GlbNode hips, chest;
        hips.name = "Hips";
        // Chest does not exist yet; it gets index 2 when it is pushed after Hips.
        hips.children = {2};
        chest.name = "Chest";
        chest.translation[1] = kJointHeight;
        scene.nodes.push_back(hips);
        scene.nodes.push_back(chest);
        scene.rootNodes.push_back(1);

        GlbSkin skin;
        // Joint numbers in the vertices index this list, not the nodes: joint 0 is Hips, joint 1
        // is Chest.
        skin.joints = {1, 2};
        // Each matrix undoes the rest position of its joint. Hips rests at the origin, so its
        // matrix is the identity; Chest rests at 0.9, so its last column moves y by -0.9. If
        // kJointHeight changes, the translation of Chest and this matrix change together, and the
        // mesh stays undeformed at rest.
        skin.inverseBindMatrices = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                    1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -kJointHeight, 0, 1};
        scene.skins.push_back(skin);

        GlbAnimation walk{"Walk", {}};
        const std::vector<float> times = {0, 0.25f, 0.5f, 0.75f, 1.0f};
        // The hips rise by 0.05 at 0.25 s and 0.75 s, twice per cycle, while the chest tilts once
        // each way. First and last keys are equal in both channels, so the cycle repeats without a
        // jump.
        GlbChannel bob{1, "translation", times, {0, 0, 0, 0, 0.05f, 0, 0, 0, 0, 0, 0.05f, 0, 0, 0, 0}};
        GlbChannel sway{2, "rotation", times, {}};
        for (const float degrees : {0.0f, 15.0f, 0.0f, -15.0f, 0.0f})
            AppendQuaternionX(sway.values, degrees);
        // The channels are copied, so sway must have its values by now.
        walk.channels = {bob, sway};
        scene.animations.push_back(walk);
        return scene;
    }

    bool AddLookupTextures(std::vector<GeneratedFile>& files, std::string& error)
    {
        if (!AddTexture(files, "textures/brdfLut.png", MakeBrdfLut(64, 256), error) ||
            !AddTexture(files, "textures/blueNoise.png", MakeBlueNoise(64), error))
            return false;
        // The lookup table is clamped and filtered linearly; the noise tiles and is read by point,
        // so its values are not blended.
        AddDataTextureOptions(files, "textures/brdfLut.png", true, false);
        AddDataTextureOptions(files, "textures/blueNoise.png", false, true);
        return true;
    }

    bool GenerateContent(std::vector<GeneratedFile>& files, std::string& error)
    {
        // The list is rebuilt from nothing, so calling this again does not double the entries.
        files.clear();
        // The last argument is a seed; changing one changes that sound's bytes, and WriteContent
        // then replaces the file.
        AddSound(files, "sounds/shot.wav", MakeShot(1));
        AddSound(files, "sounds/hit.wav", MakeHit(2));
        AddSound(files, "sounds/footstep.wav", MakeFootstep(3));
        AddSound(files, "sounds/explosion.wav", MakeExplosion(4));
        AddSound(files, "sounds/bulletWallHit.wav", MakeWallHit(11));
        AddSound(files, "sounds/bulletFleshHit.wav", MakeFleshHit(12));
        const std::string dusk = DuskEnvironmentText();
        // This path also appears inside the text, where shField refers to its own document; both
        // must be renamed together.
        files.push_back({"environments/dusk.asset", std::vector<uint8_t>(dusk.begin(), dusk.end())});
        // The chain runs from left to right and stops at the first failure. The list then still
        // holds what was made before it, and error names the cause.
        return AddModel(files, "models/box.glb", BoxScene(), error) &&
               AddModel(files, "models/sphere.glb", SphereScene(), error) &&
               AddModel(files, "models/capsule.glb", CapsuleScene(), error) &&
               AddModel(files, "models/character.glb", CharacterScene(), error) &&
               AddModel(files, "models/unitCube.glb", UnitCubeScene(), error) &&
               AddModel(files, "models/unitSphere.glb", UnitSphereScene(), error) &&
               // Unit diameter, so that a bullet pool draws it at twice its radius.
               AddModel(files, "models/bullet.glb",
                        SingleMesh("Bullet", MakeSphere(0.5f, 12, 6), GlbMaterial{"Bullet", {1, 1, 1, 1}, -1}), error) &&
               AddModel(files, "models/particleCube.glb",
                        SingleMesh("ParticleCube", MakeBox(1, 1, 1), GlbMaterial{"Particle", {1, 1, 1, 1}, -1}), error) &&
               AddActorContent(files, error) &&
               AddTexture(files, "textures/checker.png", MakeChecker(128, 8, kWhite, kGrey), error) &&
               AddTexture(files, "textures/gradient.png", MakeGradient(128, 32, kTeal, kAmber), error) &&
               AddTexture(files, "textures/bricks.png", MakeBricks(128, 8, kBrick, kMortar), error) &&
               AddSolidTexture(files, "textures/white.png", 4, kWhite, error) &&
               AddTexture(files, "textures/smoke.png", MakePuff(64, kSmoke), error) &&
               AddTexture(files, "textures/bulletHole.png", MakeHole(32, kHole, kHoleRim), error) &&
               AddTexture(files, "textures/bulletHolePbr.png", MakeSolid(32, kHolePbr), error) &&
               AddTexture(files, "textures/bloodSplat.png", MakeBloodSplat(64, 7), error) &&
               AddTexture(files, "textures/bloodSplatPbr.png", MakeSolid(64, kBloodPbr), error) &&
               AddLookupTextures(files, error) && AddLevel(files, error);
    }

    bool WriteContent(const fs::path& root, const std::vector<GeneratedFile>& files, int& written, std::string& error)
    {
        // Counts the files replaced, not those looked at: a second run over unchanged content ends
        // with 0.
        written = 0;
        for (const GeneratedFile& file : files)
        {
            const fs::path path = root / file.path;
            if (SameContent(path, file.bytes))
                continue;
            // A failure stops the loop but undoes nothing: files replaced before it stay and are
            // included in written. A later run skips them as equal and goes on with the rest.
            if (!WriteReplacing(path, file.bytes, error))
                return false;
            ++written;
        }
        return true;
    }
}
