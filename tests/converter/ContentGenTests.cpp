// The content generator: stable output, untouched files, sound geometry.

#include "ConverterTestSupport.h"

#include "ContentSet.h"
#include "ProceduralMeshes.h"

#include "TestSupport.h"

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
    REQUIRE(first.size() == 22);
    for (size_t i = 0; i < first.size(); ++i)
        REQUIRE(first[i].bytes == second[i].bytes);

    ScratchFolder folder;
    int written = 0;
    REQUIRE(WriteContent(folder.Path(), first, written, error));
    REQUIRE(written == 22);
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
