#pragma once
// Test helpers of the resource tests: a writer of converted model content
// (the reader's input, made without the converter so the sanitizer build can
// run it), a DDS writer, a graphics layer on the Noop backend and log checks.

#include <map>
#include <string>
#include <vector>

#include "CaptureSink.h"
#include "KEngine/BinaryBuffer.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Resources/Texture.h"
#include "TestSupport.h"

namespace resources_test
{
    struct TestBone
    {
        std::string name;
        int32_t idx = 0;
        int32_t parentBoneIdx = -1;
        ke::Matrix4 offset = ke::Matrix4::Identity();
        ke::Matrix4 initialLocal = ke::Matrix4::Identity();
    };

    struct TestVertex
    {
        float position[3] = {0, 0, 0};
        float uv0[2] = {0, 0};
        float uv1[2] = {0, 0};
        uint8_t joints[4] = {0, 0, 0, 0};
    };

    struct TestMesh
    {
        std::string name;
        int32_t bytesPerIndex = 2;
        std::vector<TestVertex> vertices;
        std::vector<uint32_t> indices;
        std::vector<TestBone> bones;
        bool lightmapUvs = false;
        float aabb[6] = {-1, -1, -1, 1, 1, 1};
        float sphere[4] = {0, 0, 0, 2};
    };

    struct TestKeyframe
    {
        float time;
        float position[3];
        float rotation[4];
        float scale[3];
    };

    struct TestChannel
    {
        std::string boneName;
        std::vector<TestKeyframe> keys;
    };

    struct TestAnimation
    {
        std::string name;
        std::vector<TestChannel> channels;
    };

    struct TestNode
    {
        int32_t meshIdx = -1;
        ke::Matrix4 matrix = ke::Matrix4::Identity();
        int32_t materialIndex = -1;
        std::vector<TestNode> children;
    };

    struct TestContent
    {
        std::vector<TestMesh> meshes;
        std::vector<TestAnimation> animations;
        TestNode root;
        std::vector<std::pair<std::string, std::string>> textures;   // name, options YAML
        std::vector<std::pair<std::string, std::string>> materials;  // name, fields YAML
    };

    // The uncompressed content; offsets gets the position of named fields
    // (the first occurrence of each): "numMeshes", "bytesPerIndex", "numIndices",
    // "indicesBufferSize", "numBones", "boneIdx", "parentBoneIdx", "numAnimations",
    // "numChannels", "numKeyframes", "meshIdx", "numChildren", "numTextures", "numMaterials".
    std::vector<uint8_t> WriteContent(const TestContent& content, std::map<std::string, size_t>* offsets = nullptr);
    // The content in the LZ4 envelope.
    BinaryBuffer Compress(const std::vector<uint8_t>& content);

    // A model with two meshes (16- and 32-bit indices, one skinned with two
    // bones and lightmap UVs), one animation, a node tree, a texture and a material.
    TestContent MakeSampleContent();

    // A DDS file of the given format with deterministic texel bytes.
    std::vector<uint8_t> WriteDds(TextureFormat format, uint32_t width, uint32_t height, uint32_t mipCount,
                                  bool isCubemap);

    // The Noop graphics layer for a test's lifetime; halfAttributes false masks the capability out.
    struct GraphicsLayer
    {
        explicit GraphicsLayer(bool halfAttributes = true);
        ~GraphicsLayer();
        bool started = false;
    };

    bool HasMessage(const CaptureSink& sink, LogLevel level, const std::string& part);
    ke::Matrix4 Translation(float x, float y, float z);
    // Registers the module's types and importers by name, once per process.
    void EnsureTypesRegistered();
}
