// The baked collision block of mesh cache files: written with MeshShapeRecord, read into the
// meshes' physics data; bad records are skipped, a block that cannot be walked stops.
#include "PhysicsTestSupport.h"

#include <cstring>
#include <utility>
#include "KEngine/BinaryBuffer.h"
#include "KEngine/Physics/MeshPhysicsData.h"

namespace
{
    // Extracts the triangles from a real mesh, so the records hold what baking would store: 4
    // vertices and 2 triangles.
    MeshTriangles QuadTriangles()
    {
        MeshTriangles triangles;
        ke::string error;
        REQUIRE(ExtractMeshTriangles(*MakeQuadMesh(1.0f, 2), triangles, error));
        return triangles;
    }

    // The block holds one flag per mesh in mesh order and has no names, so the number of meshes
    // here must match the three flags of WriteBlock.
    ke::vector<tinystl::shared_ptr<Mesh>> ThreeMeshes()
    {
        ke::vector<tinystl::shared_ptr<Mesh>> meshes;
        for (int i = 0; i < 3; ++i)
            meshes.push_back(tinystl::make_shared<Mesh>());
        return meshes;
    }

    // A block of the flags 1, 0, 1 followed by a marker byte.
    BinaryBuffer WriteBlock(const MeshTriangles& third)
    {
        BinaryBuffer buffer;
        MeshShapeRecord::WriteBlockHeader(buffer);
        const uint8_t flags[3] = {1, 0, 1};
        for (int i = 0; i < 3; ++i)
        {
            // Every mesh gets a flag byte, but a record follows only a flag of 1. The middle mesh
            // therefore takes a single byte in the block.
            buffer.Write(&flags[i], 1);
            if (flags[i])
                MeshShapeRecord::Write(buffer, i == 0 ? QuadTriangles() : third);
        }
        const uint8_t marker = 0xAB;
        // The marker shows where the reader stopped: reading 0xAB next means that the block was
        // consumed to its last byte and no further.
        buffer.Write(&marker, 1);
        return buffer;
    }

    uint8_t ReadMarker(BinaryBuffer& buffer)
    {
        uint8_t marker = 0;
        buffer.Read(marker);
        return marker;
    }
}

TEST_CASE("Baked block: flags 1, 0, 1 give the first and third meshes their shapes")
{
    ScopedPhysics physics;
    auto meshes = ThreeMeshes();
    BinaryBuffer buffer = WriteBlock(QuadTriangles());
    REQUIRE(PhysicsSystem::DeserializeMeshPhysicsDataFromBuffer(meshes, buffer));
    CHECK(ReadMarker(buffer) == 0xAB);
    REQUIRE(meshes[0]->physicsData);
    CHECK_FALSE(meshes[1]->physicsData);
    REQUIRE(meshes[2]->physicsData);
    CHECK(meshes[2]->physicsData->meshShape->GetTriangles().GetTriangleCount() == 2);
}

TEST_CASE("Baked block: an unusable record is skipped, a broken block stops the read")
{
    ScopedPhysics physics;
    // Catch runs the test case again from the top for each section, so every section starts with
    // three meshes that have no physics data.
    auto meshes = ThreeMeshes();
    CaptureSink sink;
    SECTION("an index out of range in the third record")
    {
        MeshTriangles bad = QuadTriangles();
        // The quad has vertices 0 to 3, so 40 points nowhere. The record's length is still right,
        // which lets the reader drop this shape, go on to the marker and report success.
        bad.indices[1] = 40;
        BinaryBuffer buffer = WriteBlock(bad);
        CHECK(PhysicsSystem::DeserializeMeshPhysicsDataFromBuffer(meshes, buffer));
        CHECK(meshes[0]->physicsData);
        CHECK_FALSE(meshes[2]->physicsData);
        CHECK(ReadMarker(buffer) == 0xAB);
        CHECK(sink.Contains(LogLevel::Error, "Failed to create mesh shape : index 40 is out of range (4 vertices)"));
    }
    SECTION("a record of an unknown version")
    {
        BinaryBuffer buffer = WriteBlock(QuadTriangles());
        ke::vector<uint8_t> bytes = buffer.ReleaseData();
        // The offset is 5 header bytes, 1 flag byte and 4 length bytes, which gives 10. The length
        // stays intact, so the reader can step over the record and still build the third mesh's
        // shape.
        bytes[5 + 1 + 4] = 9;  // the first record's version
        BinaryBuffer edited(static_cast<ke::vector<uint8_t>&&>(bytes));
        CHECK(PhysicsSystem::DeserializeMeshPhysicsDataFromBuffer(meshes, edited));
        CHECK_FALSE(meshes[0]->physicsData);
        CHECK(meshes[2]->physicsData);
        CHECK(ReadMarker(edited) == 0xAB);
    }
    SECTION("truncated in the middle of the third record")
    {
        ke::vector<uint8_t> bytes = WriteBlock(QuadTriangles()).ReleaseData();
        // This drops the marker and the last 19 bytes of the third record. The record's length now
        // exceeds what is left, so the read stops there; the first mesh keeps the shape it already
        // got, and the buffer's own failure state is not set.
        bytes.resize(bytes.size() - 20);
        BinaryBuffer truncated(static_cast<ke::vector<uint8_t>&&>(bytes));
        CHECK_FALSE(PhysicsSystem::DeserializeMeshPhysicsDataFromBuffer(meshes, truncated));
        CHECK(meshes[0]->physicsData);
        CHECK_FALSE(meshes[2]->physicsData);
        CHECK_FALSE(truncated.IsReadFailed());
    }
    SECTION("no block header")
    {
        BinaryBuffer buffer;
        // Eight bytes are more than the 5-byte header needs, so the read fails on the content and
        // not for lack of data.
        const uint8_t zeros[8] = {};
        buffer.Write(zeros, sizeof(zeros));
        CHECK_FALSE(PhysicsSystem::DeserializeMeshPhysicsDataFromBuffer(meshes, buffer));
        CHECK(sink.Contains(LogLevel::Error, "Failed to read the baked collision block: the block does not start with its header"));
    }
}

TEST_CASE("Baked block: a cut at any byte or a lying count never reads past the data")
{
    ScopedPhysics physics;
    CaptureSink sink;
    const ke::vector<uint8_t> good = WriteBlock(QuadTriangles()).ReleaseData();
    const size_t blockSize = good.size() - 1;  // without the marker
    // Takes the bytes by value, so the shared good block stays unchanged between cases. The second
    // result is the byte after the block and means something only when the first is true.
    const auto read = [](ke::vector<uint8_t> bytes, ke::vector<tinystl::shared_ptr<Mesh>>& meshes) {
        BinaryBuffer buffer(static_cast<ke::vector<uint8_t>&&>(bytes));
        const bool ok = PhysicsSystem::DeserializeMeshPhysicsDataFromBuffer(meshes, buffer);
        return std::make_pair(ok, ReadMarker(buffer));
    };

    SECTION("cut at every byte")
    {
        // A cut at blockSize would leave a complete block that reads well, so the loop ends before
        // it. The third record is last, so no cut can leave it whole, while longer cuts do keep
        // the first one; that is why the loop checks mesh 2 and not mesh 0.
        for (size_t size = 0; size < blockSize; ++size)
        {
            INFO("size " << size);
            auto meshes = ThreeMeshes();
            CHECK_FALSE(read(ke::vector<uint8_t>(good.data(), good.data() + size), meshes).first);
            CHECK_FALSE(meshes[2]->physicsData);
        }
    }
    SECTION("lying lengths and counts in the first record")
    {
        // The first record starts after the header (5 bytes) and its flag.
        constexpr size_t kLength = 6, kVertexCount = 12, kTriangleCount = 16 + 4 * 12;
        // The offsets follow the record's layout: the length is at 5 + 1 = 6, the vertex count at
        // 12, and the vertices start at 16. Four vertices of 12 bytes end at 64, where the
        // triangle count sits.
        struct Case
        {
            const char* what;
            size_t offset;
            uint32_t value;
            bool blockReadable;
        };
        // A wrong length hides where the next record starts, so the whole block fails; a wrong
        // count inside a record of correct length costs that record alone. The value 0x40000000
        // times 12 bytes is 0x300000000, which would wrap to 0 in 32 bits and pass a careless size
        // check. A vertex count of 1 would move the triangle count to offset 28, in the middle of
        // the vertex data.
        for (const Case& c : {Case{"a record length past the end", kLength, 0x7FFFFFFFu, false},
                              Case{"a vertex count past the record", kVertexCount, 0x40000000u, true},
                              Case{"a vertex count past 32 bits of bytes", kVertexCount, 0xFFFFFFFFu, true},
                              Case{"a triangle count past the record", kTriangleCount, 1000u, true},
                              Case{"a vertex count short of the record", kVertexCount, 1u, true}})
        {
            INFO(c.what);
            ke::vector<uint8_t> bytes = good;
            // Copied with memcpy because an offset such as 6 is not aligned for a uint32_t.
            memcpy(&bytes[c.offset], &c.value, sizeof(c.value));
            auto meshes = ThreeMeshes();
            const auto result = read(bytes, meshes);
            CHECK(result.first == c.blockReadable);
            CHECK_FALSE(meshes[0]->physicsData);
            if (c.blockReadable)
            {
                CHECK(meshes[2]->physicsData);
                CHECK(result.second == 0xAB);
            }
        }
    }
}
