// The content generator: stable output, untouched files, sound geometry.

#include "ConverterTestSupport.h"

#include "BulletContent.h"
#include "ContentSet.h"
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
        REQUIRE(mesh.indices.size() % 3 == 0);
        for (size_t t = 0; t < mesh.indices.size(); t += 3)
        {
            const float* p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = &mesh.positions[mesh.indices[t + size_t(k)] * 3];
            float e1[3], e2[3];
            for (int i = 0; i < 3; ++i)
                e1[i] = p[1][i] - p[0][i], e2[i] = p[2][i] - p[0][i];
            const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const float area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            CAPTURE(t);
            REQUIRE(area > 0);
            const float* normal = &mesh.normals[mesh.indices[t] * 3];
            REQUIRE(n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2] > 0);
        }
    }
}

TEST_CASE("Procedural meshes face outwards and have sized buffers", "[contentgen]")
{
    const struct { const char* name; MeshData mesh; size_t vertices, triangles; } cases[] = {
        {"box", MakeBox(1, 2, 3), 24, 12},
        {"sphere", MakeSphere(0.5f, 8, 4), 9 * 5, 8 * 2 + 8 * 2 * 2},
        {"capsule", MakeCapsule(0.3f, 1.0f, 8, 3), 9 * 8, 8 * 2 + 8 * 2 * 5},
    };
    for (const auto& c : cases)
    {
        CAPTURE(c.name);
        REQUIRE(c.mesh.VertexCount() == c.vertices);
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
    REQUIRE(body.weights.size() == body.VertexCount() * 4);
    for (size_t v = 0; v < body.VertexCount(); ++v)
    {
        const float y = body.positions[v * 3 + 1];
        const float upper = body.weights[v * 4 + 1];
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
    REQUIRE(first.size() == 28);
    for (size_t i = 0; i < first.size(); ++i)
        REQUIRE(first[i].bytes == second[i].bytes);

    ScratchFolder folder;
    int written = 0;
    REQUIRE(WriteContent(folder.Path(), first, written, error));
    REQUIRE(written == 28);
    const fs::path box = folder.Path() / "models/box.glb";
    const std::vector<uint8_t> boxBytes = ReadBytes(box);
    const utimbuf old{1000000, 1000000};
    REQUIRE(utime(box.c_str(), &old) == 0);
    REQUIRE(WriteContent(folder.Path(), first, written, error));
    REQUIRE(written == 0);
    struct stat info;
    REQUIRE(stat(box.c_str(), &info) == 0);
    REQUIRE(info.st_mtime == 1000000);

    // A changed file is replaced, and nothing planted beside it is written through.
    folder.Write("models/box.glb", std::string("changed"));
    folder.Write("victim", std::string("kept"));
    fs::create_symlink(folder.Path() / "victim", box.string() + ".tmp");
    REQUIRE(WriteContent(folder.Path(), first, written, error));
    REQUIRE(written == 1);
    REQUIRE(ReadBytes(box) == boxBytes);
    CHECK(ReadBytes(folder.Path() / "victim") == std::vector<uint8_t>{'k', 'e', 'p', 't'});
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
        CHECK(sh[channel][1] + sh[channel][3] == Approx(light.sky[channel]));
        CHECK(-sh[channel][1] + sh[channel][3] == Approx(light.ground[channel]));
        CHECK(sh[channel][0] == 0.0f);
        CHECK(sh[channel][2] == 0.0f);
    }
    for (int i = 3; i < 7; ++i)
        for (int c = 0; c < 4; ++c)
            CHECK(sh[i][c] == 0.0f);
    CHECK(DuskEnvironmentText().find("SHField$ambient:") != std::string::npos);

    for (const Sound& sound : {MakeWallHit(11), MakeFleshHit(12)})
    {
        const std::vector<uint8_t> wav = EncodeWav(sound);
        REQUIRE(wav.size() > 44);
        CHECK(wav[22] == 1);  // one channel
        int peak = 0;
        for (const int16_t sample : sound.samples)
            peak = std::max(peak, std::abs(int(sample)));
        CHECK(peak > 8000);
        CHECK(std::abs(int(sound.samples.back())) < 200);
    }
    CHECK(EncodeWav(MakeWallHit(11)) != EncodeWav(MakeFleshHit(11)));

    const Image splat = MakeBloodSplat(64, 7);
    REQUIRE(splat.rgba.size() == 64u * 64u * 4u);
    const auto alphaAt = [&splat](uint32_t x, uint32_t y) { return splat.rgba[(size_t(y) * 64 + x) * 4 + 3]; };
    CHECK(alphaAt(32, 32) == 255);
    CHECK(alphaAt(0, 0) == 0);
    CHECK(alphaAt(63, 63) == 0);
    CHECK(splat.rgba[(32 * 64 + 32) * 4] > splat.rgba[(32 * 64 + 32) * 4 + 1] * 4);
}
