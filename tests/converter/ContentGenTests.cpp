// The content generator: stable output, untouched files, mesh winding, the actors' skins, clips
// and sounds.

#include "ConverterTestSupport.h"

#include "ActorModels.h"
#include "ActorSounds.h"
#include "ActorTextures.h"
#include "BulletContent.h"
#include "ContentSet.h"
#include "HumanoidClips.h"
#include "ProceduralMeshes.h"

#include "TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <utime.h>

using namespace contentgen;
namespace fs = std::filesystem;

namespace
{
    // Every triangle's winding agrees with the normals of its corners.
    void RequireOutwardWinding(const MeshData& mesh)
    {
        // The loop below reads indices t, t + 1 and t + 2, so a count that is no multiple of three
        // would run past the end.
        REQUIRE(mesh.indices.size() % 3 == 0);
        for (size_t t = 0; t < mesh.indices.size(); t += 3)
        {
            const float* p[3];
            // Each vertex has three consecutive floats, so index 5 starts at float 15.
            for (int k = 0; k < 3; ++k)
                p[k] = &mesh.positions[mesh.indices[t + size_t(k)] * 3];
            float e1[3], e2[3];
            for (int i = 0; i < 3; ++i)
                e1[i] = p[1][i] - p[0][i], e2[i] = p[2][i] - p[0][i];
            // The cross product of the two edges points to the side from which the corners run
            // counter-clockwise. Corners (0,0,0), (1,0,0), (0,1,0) give the edges (1,0,0) and
            // (0,1,0) and the result (0,0,1).
            const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const float area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            CAPTURE(t);
            // The length is twice the triangle's area. Zero means two corners coincide or all
            // three lie on a line, which leaves no direction to compare; a NaN position fails here
            // too.
            REQUIRE(area > 0);
            // The first corner's normal stands for the triangle. A positive dot product means less
            // than 90 degrees between it and the face, so smooth normals that lean away from the
            // flat face still pass.
            const float* normal = &mesh.normals[mesh.indices[t] * 3];
            REQUIRE(n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2] > 0);
        }
    }
}

TEST_CASE("Procedural meshes face outwards and have sized buffers", "[contentgen]")
{
    // The counts are written as products to show the grid. A sphere of 8 slices and 4 stacks has 9
    // columns by 5 rows of vertices; its two pole bands hold one triangle per slice and the 2
    // bands between hold two, 48 in all. The capsule has 8 rows, so 5 bands lie between its poles,
    // which makes 96.
    const struct { const char* name; MeshData mesh; size_t vertices, triangles; } cases[] = {
        {"box", MakeBox(1, 2, 3), 24, 12},
        {"sphere", MakeSphere(0.5f, 8, 4), 9 * 5, 8 * 2 + 8 * 2 * 2},
        {"capsule", MakeCapsule(0.3f, 1.0f, 8, 3), 9 * 8, 8 * 2 + 8 * 2 * 5},
    };
    for (const auto& c : cases)
    {
        CAPTURE(c.name);
        REQUIRE(c.mesh.VertexCount() == c.vertices);
        // Normals take three floats per vertex and texture coordinates two; a buffer of another
        // size would no longer line up with the positions.
        REQUIRE(c.mesh.normals.size() == c.vertices * 3);
        REQUIRE(c.mesh.uvs.size() == c.vertices * 2);
        REQUIRE(c.mesh.indices.size() == c.triangles * 3);
        RequireOutwardWinding(c.mesh);
    }
}

TEST_CASE("The character's skin weights blend its two bones", "[contentgen]")
{
    const GlbScene scene = CharacterScene();
    const MeshData& body = scene.meshes[0].data;
    // Four weights per vertex are stored in a row; the test reads the first two, for the lower and
    // the upper bone.
    REQUIRE(body.weights.size() == body.VertexCount() * 4);
    for (size_t v = 0; v < body.VertexCount(); ++v)
    {
        const float y = body.positions[v * 3 + 1];
        const float upper = body.weights[v * 4 + 1];
        // The sum is compared exactly, without a tolerance, at every vertex. Below 0.7 the upper
        // bone has no share and above 1.1 it has the whole; between them only the sum is fixed.
        REQUIRE(body.weights[v * 4] + upper == 1.0f);
        if (y < 0.7f)
            REQUIRE(upper == 0.0f);
        if (y > 1.1f)
            REQUIRE(upper == 1.0f);
    }
    REQUIRE(scene.nodes[2].name == "Chest");
    REQUIRE(scene.animations[0].channels.size() == 2);
}

TEST_CASE("Generated content is stable and unchanged files are not rewritten", "[contentgen]")
{
    std::vector<GeneratedFile> first, second;
    std::string error;
    REQUIRE(GenerateContent(first, error));
    REQUIRE(GenerateContent(second, error));
    // A generator that gains or loses a file must change this count and the one after the first
    // write.
    REQUIRE(first.size() == 56);
    // Files are compared by position, so the order of the list has to be stable as well as the
    // bytes.
    for (size_t i = 0; i < first.size(); ++i)
        REQUIRE(first[i].bytes == second[i].bytes);

    ScratchFolder folder;
    int written = 0;
    // The folder is new and empty, so every file counts as written.
    REQUIRE(WriteContent(folder.Path(), first, written, error));
    REQUIRE(written == 56);
    const fs::path box = folder.Path() / "models/box.glb";
    const std::vector<uint8_t> boxBytes = ReadBytes(box);
    // Dates the file back to a time far in the past. A rewrite would set the present time, so the
    // stat below shows an untouched file without relying on the writer's own count.
    const utimbuf old{1000000, 1000000};
    REQUIRE(utime(box.c_str(), &old) == 0);
    REQUIRE(WriteContent(folder.Path(), first, written, error));
    REQUIRE(written == 0);
    struct stat info;
    REQUIRE(stat(box.c_str(), &info) == 0);
    REQUIRE(info.st_mtime == 1000000);

    // A changed file is replaced, and nothing planted beside it is written through.
    folder.Write("models/box.glb", std::string("changed"));
    // The link sits at the file's name plus ".tmp" and points to "victim". Opening that name for
    // writing in the ordinary way would follow the link and overwrite the four bytes checked at
    // the end.
    folder.Write("victim", std::string("kept"));
    fs::create_symlink(folder.Path() / "victim", box.string() + ".tmp");
    REQUIRE(WriteContent(folder.Path(), first, written, error));
    // Just the changed model differs from the generated bytes; the other 55 files are left alone.
    REQUIRE(written == 1);
    REQUIRE(ReadBytes(box) == boxBytes);
    CHECK(ReadBytes(folder.Path() / "victim") == std::vector<uint8_t>{'k', 'e', 'p', 't'});
}

TEST_CASE("The actors and props face outwards and each actor vertex follows one of the twelve bones", "[contentgen]")
{
    const struct { const char* name; GlbScene scene; bool skinned; } models[] = {
        {"zombie", ZombieScene(), true},          {"survivor", SurvivorScene(), true},
        {"grenade", GrenadeScene(), false},       {"rifle", RiflePickupScene(), false},
        {"shotgun", ShotgunPickupScene(), false}, {"grenade box", GrenadeBoxScene(), false},
    };
    for (const auto& model : models)
    {
        CAPTURE(model.name);
        REQUIRE(model.scene.meshes.size() == 1);
        const MeshData& mesh = model.scene.meshes[0].data;
        RequireOutwardWinding(mesh);
        // The bounds are strict, so a coordinate exactly on the texture's edge fails too. The
        // inner parentheses hand the macro a single expression, as it cannot take apart an &&
        // itself.
        for (const float uv : mesh.uvs)
            REQUIRE((uv > 0.0f && uv < 1.0f));
        if (!model.skinned)
        {
            // Props carry no joints, so the skin checks below apply to the two actors alone.
            REQUIRE(mesh.joints.empty());
            continue;
        }
        REQUIRE(model.scene.skins.size() == 1);
        REQUIRE(model.scene.skins[0].joints.size() == humanoidBoneCount);
        REQUIRE(mesh.joints.size() == mesh.VertexCount() * 4);
        for (size_t v = 0; v < mesh.VertexCount(); ++v)
        {
            // The first of the four weights is the whole 1.0, so a vertex moves rigidly with one
            // bone and does not blend as the character's body does. The joint must index the
            // skin's list of bones.
            REQUIRE(mesh.joints[v * 4] < humanoidBoneCount);
            REQUIRE(mesh.weights[v * 4] == 1.0f);
        }
    }
}

TEST_CASE("The actors' clips key every bone up to their lengths and loop where they cycle", "[contentgen]")
{
    const GlbScene zombie = ZombieScene(), survivor = SurvivorScene();
    // The clips are held by reference, so the two scenes above have to outlive this table.
    const struct { const GlbAnimation& clip; const char* name; float length; bool cycles; } clips[] = {
        {zombie.animations[0], "Walk", zombieWalkLength, true},
        {zombie.animations[1], "Roll", zombieRollLength, true},
        {zombie.animations[2], "Attack", 0.7f, true},
        {zombie.animations[3], "Dead", 3600.8f, false},
        {survivor.animations[0], "Idle", survivorIdleLength, true},
    };
    REQUIRE(zombie.animations.size() == 4);
    REQUIRE(survivor.animations.size() == 1);
    for (const auto& c : clips)
    {
        CAPTURE(c.name);
        REQUIRE(c.clip.name == c.name);
        // The hips' translation and every bone's rotation: each channel is as long as the clip.
        REQUIRE(c.clip.channels.size() == humanoidBoneCount + 1);
        for (const GlbChannel& channel : c.clip.channels)
        {
            // Times are compared exactly: each channel has to start at 0 and end on the clip's
            // very length, or its bones would stop before the others.
            REQUIRE(channel.times.front() == 0.0f);
            REQUIRE(channel.times.back() == c.length);
            // A rotation is a quaternion of four floats; the other channel, a translation, has
            // three.
            const size_t width = channel.path == "rotation" ? 4 : 3;
            REQUIRE(channel.values.size() == channel.times.size() * width);
            // The first and last keys of a cycling clip must be equal to the bit pattern's value,
            // with no tolerance, so that the pose does not jump when the clip starts over. The
            // fall is exempt because it ends in another pose than it began.
            const std::vector<float> first(channel.values.begin(), channel.values.begin() + long(width));
            const std::vector<float> last(channel.values.end() - long(width), channel.values.end());
            if (c.cycles)
                REQUIRE(first == last);
        }
    }

    // The attack has a key at its blow; the fall ends at 0.8 s and that pose is held.
    const std::vector<float>& attackTimes = zombie.animations[2].channels[0].times;
    // The search uses exact equality, so a key merely close to the blow's time would not be found.
    CHECK(std::find(attackTimes.begin(), attackTimes.end(), zombieAttackBlow) != attackTimes.end());
    for (const GlbChannel& channel : zombie.animations[3].channels)
    {
        // The loop above found a first time of 0 and a last of 3600.8, so there are at least two
        // keys and keys - 2 cannot wrap. Equal values in the last two keys keep the pose still for
        // the 3600 seconds between them.
        const size_t width = channel.path == "rotation" ? 4 : 3, keys = channel.times.size();
        REQUIRE(channel.times[keys - 2] == zombieFallLength);
        for (size_t i = 0; i < width; ++i)
            REQUIRE(channel.values[(keys - 2) * width + i] == channel.values[(keys - 1) * width + i]);
    }
}

TEST_CASE("The actors' sounds are heard, start and end quietly, and differ between seeds", "[contentgen]")
{
    const struct { const char* name; Sound sound; float seconds; } sounds[] = {
        {"pistol", MakePistolShot(1), 0.3f},         {"rifle", MakeRifleShot(1), 0.4f},
        {"shotgun", MakeShotgunShot(1), 0.7f},       {"step", MakeStep(1), 0.18f},
        {"zombie step", MakeZombieStep(1), 0.4f},    {"groan", MakeGroan(1, 100.0f, 1.3f), 1.3f},
        {"explosion", MakeGrenadeExplosion(1), 1.8f},
    };
    for (const auto& s : sounds)
    {
        CAPTURE(s.name);
        const std::vector<int16_t>& samples = s.sound.samples;
        REQUIRE(s.sound.sampleRate == soundSampleRate);
        // The product is cut down to a whole number, so a generator that rounds up would be one
        // sample off.
        REQUIRE(samples.size() == size_t(s.seconds * float(soundSampleRate)));
        // Samples are widened to int first, as the magnitude of -32768 does not fit in 16 bits.
        int peak = 0;
        for (const int16_t sample : samples)
            peak = std::max(peak, std::abs(int(sample)));
        CHECK(peak > 32767 / 5);
        // No click at either end: it starts from silence and its last 5 ms have faded.
        CHECK(std::abs(int(samples[0])) <= peak / 50);
        // A 200th of the sample rate is the number of samples in 5 ms.
        const size_t edge = soundSampleRate / 200;
        // Walks back from the last sample. With a peak of 8000, the tail may reach 2001 and the
        // first sample 160.
        for (size_t i = 0; i < edge; ++i)
            REQUIRE(std::abs(int(samples[samples.size() - 1 - i])) <= peak / 4 + 1);
    }
    CHECK(MakeStep(111).samples != MakeStep(112).samples);
    CHECK(MakeZombieStep(121).samples != MakeZombieStep(122).samples);
    // The same seed and parameters have to repeat the same samples.
    CHECK(MakeGroan(131, 105.0f, 1.3f).samples == MakeGroan(131, 105.0f, 1.3f).samples);
}

TEST_CASE("The zombie textures differ on one layout and the touch sticks are see-through around them", "[contentgen]")
{
    const Image zombies[] = {MakeZombieAlbedo(0), MakeZombieAlbedo(1), MakeZombieAlbedo(2)};
    for (int a = 0; a < 3; ++a)
    {
        REQUIRE(zombies[a].width == actorAtlasSize);
        REQUIRE(zombies[a].height == actorAtlasSize);
        // Starting at a + 1 compares each pair once: 0 with 1, 0 with 2 and 1 with 2.
        for (int b = a + 1; b < 3; ++b)
            CHECK(zombies[a].rgba != zombies[b].rgba);
    }

    // Pixels are stored row by row with alpha as the fourth byte, so pixel (64, 5) of a 128-wide
    // image has its alpha at (5 * 128 + 64) * 4 + 3 = 2819.
    const auto alpha = [](const Image& image, uint32_t x, uint32_t y) { return image.rgba[(y * image.width + x) * 4 + 3]; };
    const Image base = MakeStickBase(128), knob = MakeStickKnob(128);
    CHECK(alpha(base, 0, 0) == 0);
    CHECK(alpha(base, 64, 64) > 30);
    CHECK(alpha(base, 64, 64) < 90);   // a faint disc inside
    CHECK(alpha(base, 64, 5) > 200);   // the ring
    CHECK(alpha(knob, 0, 0) == 0);
    CHECK(alpha(knob, 64, 64) > 200);
}

TEST_CASE("The bullets' content: hemisphere ambient, audible mono hits, a splat with alpha", "[contentgen]")
{
    // The packed vectors evaluated as the lit shaders do, for the normal (0, y, 0).
    const HemisphereLight light{{0.2f, 0.3f, 0.5f}, {0.1f, 0.05f, 0.0f}};
    float sh[7][4];
    HemisphereSH(light, sh);
    for (int channel = 0; channel < 3; ++channel)
    {
        INFO("channel " << channel);
        // With y = 1 the vector must give the sky and with y = -1 the ground. For red, sky 0.2 and
        // ground 0.1 need a slope of 0.05 and a constant of 0.15.
        CHECK(sh[channel][1] + sh[channel][3] == Approx(light.sky[channel]));
        CHECK(-sh[channel][1] + sh[channel][3] == Approx(light.ground[channel]));
        // The light depends on height alone, so the x and z terms are exactly zero.
        CHECK(sh[channel][0] == 0.0f);
        CHECK(sh[channel][2] == 0.0f);
    }
    // The four remaining vectors hold the higher-order terms, which a blend linear in y does not
    // use.
    for (int i = 3; i < 7; ++i)
        for (int c = 0; c < 4; ++c)
            CHECK(sh[i][c] == 0.0f);
    CHECK(DuskEnvironmentText().find("SHField$ambient:") != std::string::npos);

    for (const Sound& sound : {MakeWallHit(11), MakeFleshHit(12)})
    {
        const std::vector<uint8_t> wav = EncodeWav(sound);
        // A plain PCM WAV header takes 44 bytes, so a longer file has samples too. Byte 22 is the
        // low byte of the channel count.
        REQUIRE(wav.size() > 44);
        CHECK(wav[22] == 1);  // one channel
        int peak = 0;
        for (const int16_t sample : sound.samples)
            peak = std::max(peak, std::abs(int(sample)));
        CHECK(peak > 8000);
        CHECK(std::abs(int(sound.samples.back())) < 200);
    }
    // Both use seed 11, so the difference comes from the generators and not from the seed.
    CHECK(EncodeWav(MakeWallHit(11)) != EncodeWav(MakeFleshHit(11)));

    const Image splat = MakeBloodSplat(64, 7);
    REQUIRE(splat.rgba.size() == 64u * 64u * 4u);
    const auto alphaAt = [&splat](uint32_t x, uint32_t y) { return splat.rgba[(size_t(y) * 64 + x) * 4 + 3]; };
    // The centre is fully opaque and the corners are clear, so the square's outline does not show.
    CHECK(alphaAt(32, 32) == 255);
    CHECK(alphaAt(0, 0) == 0);
    CHECK(alphaAt(63, 63) == 0);
    // Compares the centre pixel's red byte with the green one after it: red must be over four
    // times as strong.
    CHECK(splat.rgba[(32 * 64 + 32) * 4] > splat.rgba[(32 * 64 + 32) * 4 + 1] * 4);
}
