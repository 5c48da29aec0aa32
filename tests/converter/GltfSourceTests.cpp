// Hand-written glTF sources with values no exporter writes: non-finite
// transforms and keys, index accessors of the wrong type, offsets that wrap,
// nesting and node chains deep enough to exhaust a stack or a quadratic walk.

#include "ConverterTestSupport.h"

#include "AssetNames.h"
#include "GltfImporter.h"

#include "TestSupport.h"

#include <cmath>
#include <cstring>
#include <set>

using namespace kconvert;

namespace
{
    // Replaces the first occurrence and fails the test when the key is missing, so a renamed
    // placeholder cannot leave a case silently unchanged.
    void Replace(std::string& text, const std::string& key, const std::string& value)
    {
        const size_t at = text.find(key);
        REQUIRE(at != std::string::npos);
        text.replace(at, key.size(), value);
    }

    // One triangle on node "Hostile", a material, a translation clip and a one-joint skin.
    // Binary: indices 0..12, positions 12..48, key times 48..56, key values 56..80,
    // the inverse bind matrix 80..144.
    struct TriangleModel
    {
        // These strings are pasted into the JSON as they are. node, material and skin are either
        // empty or start with a comma, since they follow another member of their object.
        std::string node, material, skin, indexType = "5125", positionOffset = "0", extras = "\"\"";
        float values[6] = {0, 0, 0, 1, 1, 1};
        float inverseBind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

        std::vector<uint8_t> Glb() const
        {
            std::string json = R"({"asset":{"version":"2.0","extras":EXTRAS},"buffers":[{"byteLength":144}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":12},{"buffer":0,"byteOffset":12,"byteLength":36},
{"buffer":0,"byteOffset":48,"byteLength":32},{"buffer":0,"byteOffset":80,"byteLength":64}],
"accessors":[{"bufferView":0,"componentType":INDEXTYPE,"count":3,"type":"SCALAR"},
{"bufferView":1,"byteOffset":POSITIONOFFSET,"componentType":5126,"count":3,"type":"VEC3"},
{"bufferView":2,"componentType":5126,"count":2,"type":"SCALAR"},
{"bufferView":2,"byteOffset":8,"componentType":5126,"count":2,"type":"VEC3"},
{"bufferView":3,"componentType":5126,"count":1,"type":"MAT4"}],
"materials":[{"name":"Paint"MATERIAL}],
"meshes":[{"name":"Tri","primitives":[{"attributes":{"POSITION":1},"indices":0,"material":0}]}],
"nodes":[{"name":"Hostile","mesh":0NODESKIN}],
"animations":[{"name":"Move","channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}],
"samplers":[{"input":2,"output":3}]}],
"skins":[{"joints":[0],"inverseBindMatrices":4}],
"scenes":[{"nodes":[0]}],"scene":0})";
            // The placeholders are replaced one after the other, each at its first match, so an
            // inserted text must not contain a later placeholder's name in capitals. NODE goes
            // before SKIN in the joined "NODESKIN", and with both empty the node keeps just its
            // name and mesh.
            Replace(json, "EXTRAS", extras);
            Replace(json, "INDEXTYPE", indexType);
            Replace(json, "POSITIONOFFSET", positionOffset);
            Replace(json, "MATERIAL", material);
            Replace(json, "NODE", node);
            Replace(json, "SKIN", skin);
            // The size has to match the buffer's byteLength in the JSON.
            std::vector<uint8_t> bin(144, 0);
            const uint32_t indices[3] = {0, 1, 2};
            const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
            const float times[2] = {0, 1};
            memcpy(&bin[0], indices, sizeof(indices));
            memcpy(&bin[12], positions, sizeof(positions));
            memcpy(&bin[48], times, sizeof(times));
            // The key values share a buffer view with the times: it starts at 48 and their
            // accessor adds 8.
            memcpy(&bin[56], values, sizeof(values));
            memcpy(&bin[80], inverseBind, sizeof(inverseBind));
            return GlbFromJson(json, bin);
        }
    };

    // Drops the converted model, as these tests look only at the result and the message.
    bool Convert(const std::vector<uint8_t>& glb, std::string& error)
    {
        ConvertedModel model;
        return ConvertGlb(glb.data(), glb.size(), model, error);
    }
}

TEST_CASE("Model values that are no finite floats are refused naming the node", "[converter][mesh]")
{
    {
        std::string error;
        INFO(error);
        // The unchanged model has to convert, with its skin unattached and attached, so that each
        // refusal below is due to the one value changed.
        REQUIRE(Convert(TriangleModel().Glb(), error));
        TriangleModel skinned;
        skinned.skin = ",\"skin\":0";
        REQUIRE(Convert(skinned.Glb(), error));
    }
    struct Case
    {
        const char* what;
        TriangleModel model;
        const char* reason;
    };
    std::vector<Case> cases;
    // Every case starts from a fresh valid model, changes one thing and is stored as a copy. The
    // reason is the part of the message that must appear.
    auto add = [&cases](const char* what, const char* reason, auto change) {
        TriangleModel model;
        change(model);
        cases.push_back({what, model, reason});
    };
    // 1e39 is an ordinary number in JSON and fits a double, but it lies above the largest float,
    // about 3.4e38.
    add("translation", "node 'Hostile': its translation holds a value that is not a finite float",
        [](TriangleModel& m) { m.node = ",\"translation\":[1e39,0,0]"; });
    add("rotation", "node 'Hostile': its rotation holds", [](TriangleModel& m) { m.node = ",\"rotation\":[0,0,0,-1e39]"; });
    add("scale", "node 'Hostile': its scale holds", [](TriangleModel& m) { m.node = ",\"scale\":[1,1e300,1]"; });
    // glTF stores matrices by column, so the fifteenth number is the translation along z.
    add("matrix", "node 'Hostile': its matrix holds",
        [](TriangleModel& m) { m.node = ",\"matrix\":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,1e39,1]"; });
    // 1e20 fits a float but its square, 1e40, does not. Each component passes on its own and the
    // overflow appears only once the rotation is turned into a matrix.
    add("a rotation whose matrix overflows", "node 'Hostile': its transform is not finite",
        [](TriangleModel& m) { m.node = ",\"rotation\":[1e20,0,0,1]"; });
    // JSON has no way to write NaN or infinity, so these two cases go through the binary chunk.
    // Value 4 is the second key's y and value 0 the first key's x.
    add("a NaN key", "node 'Hostile': animation values must be finite",
        [](TriangleModel& m) { m.values[4] = std::nanf(""); });
    add("an infinite key", "node 'Hostile': animation values must be finite",
        [](TriangleModel& m) { m.values[0] = -INFINITY; });
    // The skin is attached to the node as well, so that the message can name the node whose matrix
    // is wrong.
    add("an inverse bind matrix", "node 'Hostile': its inverse bind matrix is not finite", [](TriangleModel& m) {
        m.skin = ",\"skin\":0";
        m.inverseBind[13] = std::nanf("");
    });
    // A material's values are reported under the material's name, as the node is not at fault.
    add("a colour factor", "material 'Paint': a colour factor is not finite",
        [](TriangleModel& m) { m.material = ",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,1e39,1,1]}"; });
    for (const Case& c : cases)
    {
        std::string error;
        INFO(c.what << ": " << error);
        CHECK_FALSE(Convert(c.model.Glb(), error));
        // Searching for the reason lets the message carry more text around it.
        CHECK(error.find(c.reason) != std::string::npos);
    }
}

TEST_CASE("Index accessors of other than unsigned integers and offsets that wrap are refused", "[converter][mesh]")
{
    struct Case
    {
        const char* what;
        const char* indexType;
        const char* positionOffset;
        const char* reason;
    };
    // The first two cases change the index type alone and the last the offset alone. 5126 is
    // glTF's code for floats, 5122 for signed shorts and 5125 for unsigned integers.
    const Case cases[] = {
        {"float indices", "5126", "0", "indices: accessor 0 has the component type 5126 where unsigned integers are required"},
        {"signed short indices", "5122", "0", "indices: accessor 0 has the component type 5122"},
        // 12 + (2^64 - 12) wraps to 0: the index bytes would be read as positions.
        {"an offset that wraps around", "5125", "18446744073709551604", "accessor 1 reaches past its buffer"},
    };
    // With the wrapped start of 0 the 36 bytes of positions would end well inside the 144-byte
    // buffer, so comparing the wrapped sum with the buffer's size would not notice the offset.
    for (const Case& c : cases)
    {
        TriangleModel model;
        model.indexType = c.indexType;
        model.positionOffset = c.positionOffset;
        std::string error;
        INFO(c.what << ": " << error);
        CHECK_FALSE(Convert(model.Glb(), error));
        CHECK(error.find(c.reason) != std::string::npos);
    }
}

TEST_CASE("Deep JSON nesting is refused before the parser recurses into it", "[converter][mesh]")
{
    // The accepted text has 100 nested arrays inside three objects (the root, the asset and the
    // extras), 103 levels and so under the limit of 128. The 10,000 brackets in the note would
    // exceed it if they were counted.
    TriangleModel model;
    // Brackets inside strings do not nest.
    model.extras = "{\"note\":\"" + std::string(10000, '[') + "\",\"depth\":" + std::string(100, '[') +
                   std::string(100, ']') + "}";
    std::string error;
    INFO(error);
    REQUIRE(Convert(model.Glb(), error));
    // The brackets are balanced, so the text is well-formed JSON and its depth is the only ground
    // for refusing it.
    model.extras = std::string(200000, '[') + std::string(200000, ']');
    CHECK_FALSE(Convert(model.Glb(), error));
    CHECK(error == "the model's JSON nests deeper than 128 levels");
}

TEST_CASE("Long node chains are checked in one walk", "[converter][mesh]")
{
    // 100,000 nodes, each the parent of the next: one walk up from every node would take 5e9 steps.
    constexpr size_t kNodes = 100000;
    std::string error;
    // The open chain is a proper tree with one root and is refused for its depth alone.
    CHECK_FALSE(Convert(NodeChainGlb(kNodes, false), error));
    CHECK(error == "the node tree is deeper than 256");
    // Closed, every node has a parent and there is no root to start from. The loop has to be
    // reported, not the depth.
    CHECK_FALSE(Convert(NodeChainGlb(kNodes, true), error));
    CHECK(error.find("is its own ancestor") != std::string::npos);
}

TEST_CASE("Unique names stay unique and cheap when one name is claimed many times", "[converter][mesh]")
{
    UniqueNames names;
    // A reserved name is taken without being handed out, and "Mesh_2" is claimed directly. The
    // claims of "Mesh" below must step over both suffixes.
    names.Reserve("Mesh_3");
    CHECK(names.Claim("Mesh_2") == "Mesh_2");
    std::set<std::string> claimed;
    constexpr int kClaims = 200000;
    for (int i = 0; i < kClaims; ++i)
        claimed.insert(names.Claim("Mesh"));
    // A set drops duplicates, so its size equals the number of claims only when every name was
    // different.
    CHECK(claimed.size() == size_t(kClaims));
    CHECK(claimed.count("Mesh") == 1);
    CHECK(claimed.count("Mesh_2") == 0);
    CHECK(claimed.count("Mesh_3") == 0);
    CHECK(claimed.count("Mesh_4") == 1);
    // With 2 and 3 taken, unbroken numbering gives "Mesh" and then "Mesh_4" to "Mesh_200002", so
    // "Mesh_200001" has to be among them.
    CHECK(claimed.count("Mesh_" + std::to_string(kClaims + 1)) == 1);
    // A suffixed name claimed later still gets a name of its own.
    CHECK(names.Claim("Mesh_4") == "Mesh_4_2");
}

TEST_CASE("Channels that share one long sampler are refused past the key budget", "[converter][mesh]")
{
    // Nine nodes animated by one sampler of 2^20 keys: a 16 MB file asking for 9.4 million keyframes.
    constexpr size_t kKeys = size_t(1) << 20;
    // Each key takes 4 bytes of time and 12 of translation. The times fill the first quarter, and
    // the values after them stay zero.
    std::vector<uint8_t> bin(kKeys * 16, 0);
    for (size_t i = 0; i < kKeys; ++i)
    {
        // The times rise by one per key; a float holds every whole number up to 2^24 exactly, so
        // no two of them are equal.
        const float time = float(i);
        memcpy(&bin[i * 4], &time, 4);
    }
    std::string nodes, channels;
    // The budget of 8,388,608 keys is exactly eight channels of 2^20, so the ninth is the first to
    // exceed it: 9 * 1,048,576 = 9,437,184. The keys count per channel, although the file stores
    // them once.
    for (int n = 0; n < 9; ++n)
    {
        nodes += std::string(n ? "," : "") + "{\"name\":\"N" + std::to_string(n) + "\"}";
        channels += std::string(n ? "," : "") + "{\"sampler\":0,\"target\":{\"node\":" + std::to_string(n) +
                    ",\"path\":\"translation\"}}";
    }
    // The first view holds the times and the second begins where it ends. All nine channels refer
    // to sampler 0.
    const std::string json = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" + std::to_string(bin.size()) +
                             R"(}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" + std::to_string(kKeys * 4) +
                             R"(},{"buffer":0,"byteOffset":)" + std::to_string(kKeys * 4) + R"(,"byteLength":)" +
                             std::to_string(kKeys * 12) + R"(}],"accessors":[{"bufferView":0,"componentType":5126,"count":)" +
                             std::to_string(kKeys) + R"(,"type":"SCALAR"},{"bufferView":1,"componentType":5126,"count":)" +
                             std::to_string(kKeys) + R"(,"type":"VEC3"}],"nodes":[)" + nodes +
                             R"(],"animations":[{"channels":[)" + channels +
                             R"(],"samplers":[{"input":0,"output":1}]}],"scenes":[{"nodes":[0,1,2,3,4,5,6,7,8]}]})";
    std::string error;
    CHECK_FALSE(Convert(GlbFromJson(json, bin), error));
    CHECK(error.find("the model's animations hold more than 8388608 keys") != std::string::npos);
}

TEST_CASE("Embedded images whose buffer view leaves its buffer are refused", "[converter][mesh]")
{
    struct Case
    {
        const char* what;
        const char* offset;
        const char* length;
        bool inside;
    };
    // The buffer has 16 bytes. The first view ends exactly at its end, 8 + 8 = 16, which is still
    // inside. The last length is 2^32, which would become 0 if cut to 32 bits and then seem to
    // fit.
    const Case cases[] = {
        {"a view inside the buffer", "8", "8", true},
        {"a view longer than the buffer", "0", "4096", false},
        {"a view that starts past the buffer's end", "64", "8", false},
        {"a view longer than an int holds", "0", "4294967296", false},
    };
    for (const Case& c : cases)
    {
        std::string json = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":16}],
"bufferViews":[{"buffer":0,"byteOffset":OFFSET,"byteLength":LENGTH}],
"images":[{"bufferView":0,"mimeType":"image/png","name":"Picture"}],"scenes":[{"nodes":[]}],"scene":0})";
        // The match is case-sensitive, so "byteOffset" and "byteLength" are not mistaken for the
        // placeholders.
        Replace(json, "OFFSET", c.offset);
        Replace(json, "LENGTH", c.length);
        std::string error;
        INFO(c.what << ": " << error);
        // The bytes are all 7 and form no PNG, so the case inside the buffer asserts nothing about
        // the result, only that this message is absent.
        const bool converted = Convert(GlbFromJson(json, std::vector<uint8_t>(16, 7)), error);
        // A result of 0 means the message begins with this text, not merely that it contains it.
        CHECK(error.find("image[0]'s buffer view lies outside its buffer") == (c.inside ? std::string::npos : 0));
        if (!c.inside)
            CHECK_FALSE(converted);
    }
}
