/*
 * Rebuilds a FullMeshAsset from converted model content. The parser moves forward once through the
 * buffer: meshes, optional baked collision data, animations, node tree, textures, materials.
 * Fields carry no tags, so each reader must consume exactly its own bytes or all later ones shift.
 * Counts are checked against the bytes left before memory is sized by them. With a database handle
 * the objects are registered as they are made; without one they are plain shared objects. The
 * first failure ends the parse, and ReadMeshAssetContent then logs it, unregisters the objects and
 * empties the asset.
 */
#include "KEngine/Resources/MeshAssetReader.h"

#include <cmath>

#include <meshoptimizer.h>
#include "KEngine/Resources/Animation.h"
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Compression.h"
#include "KEngine/Logging.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Physics/PhysicsSystem.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/Render.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/Resources/VertexLayouts.h"
#include "kyaml/NodeRef.h"
#include "kyaml/Parse.h"
#include "kyaml/Tree.h"

namespace
{
    // Deeper node trees are refused: they only come from damaged files and would exhaust the stack.
    constexpr int kMaxNodeDepth = 256;
    // meshoptimizer streams shrink constant data to about 1/64 of its size; a count
    // promising much more than that from a short stream is a lie.
    constexpr size_t kMaxExpansion = 1024;
    // 1 GiB, applied separately to the decoded vertices and the decoded indices of one mesh.
    constexpr size_t kMaxDecodedBytes = size_t(1) << 30;
    // The smallest records: a mesh without streams, bones or lightmap UVs; a bone
    // with an empty name; a node without children.
    constexpr size_t kMinMeshBytes = 4 + 4 + 4 + 4 + 4 + 1 + 24 + 16;
    // Name length, idx, parentBoneIdx and two 4x4 float matrices: 140 bytes. With 1400 bytes left,
    // a count of 11 bones is refused.
    constexpr size_t kMinBoneBytes = 4 + 4 + 4 + 64 + 64;
    // Mesh index, matrix, material index and child count, 76 bytes in all. This has to follow
    // ReadNode: a value larger than the real minimum would refuse valid files.
    constexpr size_t kMinNodeBytes = 4 + 64 + 4 + 4;

    // False for NaN and both infinities; an empty range passes.
    bool AllFinite(const float* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            if (!std::isfinite(values[i]))
                return false;
        return true;
    }

    // Meant for one parse: error is not reset, and the buffer and the asset are held by reference,
    // so both must outlive the parser. A null handle means that nothing is registered with a
    // database.
    class MeshAssetParser
    {
    public:
        MeshAssetParser(BinaryBuffer& inBuffer, FullMeshAsset& inAsset, const AssetDatabase_BinaryImporterHandle* inHandle)
            : buffer(inBuffer), asset(inAsset), handle(inHandle)
        {
        }

        bool Parse();
        // Null until something fails. Each path on which Parse returns false goes through Fail, so
        // after a failed Parse this is a printable text.
        const char* Error() const { return error; }
        // Takes the objects made by a failed parse out of the asset being imported.
        void RemoveRegisteredObjects() const;

    private:
        bool Fail(const char* reason)
        {
            // The first reason is kept, since it is the one closest to the cause.
            if (error == nullptr)
                error = reason;
            // Returning false lets readers write "condition || Fail(reason)" as one expression.
            return false;
        }
        bool ReadCount(int32_t& count, size_t minBytesEach, const char* what);
        // Non-finite numbers would reach the renderer's and the physics' transforms.
        bool ReadMatrix(ke::Matrix4& m)
        {
            if (!buffer.Read(reinterpret_cast<uint8_t*>(m.Data()), sizeof(float) * 16))
                return Fail("the file ends early");
            return AllFinite(m.Data(), 16) || Fail("a matrix holds a number that is not finite");
        }
        // value is made of floats only.
        template <typename T>
        bool ReadFiniteValue(T& value, const char* what)
        {
            static_assert(sizeof(T) % sizeof(float) == 0, "a value of floats");
            return ReadValue(value) && (AllFinite(reinterpret_cast<const float*>(&value), sizeof(T) / sizeof(float)) || Fail(what));
        }
        template <typename T>
        bool ReadValue(T& value)
        {
            return buffer.Read(value) || Fail("the file ends early");
        }
        bool ReadString(ke::string& text) { return buffer.Read(text) || Fail("the file ends early or holds a bad string"); }

        bool ReadMesh(Mesh& mesh);
        bool ReadStream(ke::vector<uint8_t>& stream, const char* what);
        bool ReadBones(Mesh& mesh);
        bool DecodeMesh(Mesh& mesh, int32_t numVertices, int32_t numIndices, const ke::vector<uint8_t>& vertexStream,
                        const ke::vector<uint8_t>& indexStream);
        bool ReadAnimation(MeshAnimation& animation);
        bool ReadNode(FullMeshAsset_Node& node, int depth);
        bool ReadTextures();
        tinystl::shared_ptr<Texture> ImportEmbeddedTexture(const ke::string& textureName, const TextureMeta& meta) const;
        bool ReadMaterials();
        tinystl::shared_ptr<Material> MakeMaterial(const ke::string& materialName, const ke::string& materialYaml) const;
        // count records, each a name (the object's local id) followed by what read consumes.
        template <typename T>
        bool ReadNamedObjects(int32_t count, ke::vector<tinystl::shared_ptr<T>>& objects, bool (MeshAssetParser::*read)(T&))
        {
            // The caller got count from ReadCount, which bounds this reservation by the size of
            // the file.
            objects.reserve(size_t(count));
            for (int32_t i = 0; i < count; ++i)
            {
                ke::string objectName;
                if (!ReadString(objectName))
                    return false;
                tinystl::shared_ptr<T> object = MakeObject<T>(objectName);
                object->name = objectName;
                // Stored before its body is read: if that read fails, RemoveRegisteredObjects
                // finds the half-filled object through this list and unregisters it.
                objects.push_back(object);
                if (!(this->*read)(*object))
                    return false;
            }
            return true;
        }
        // Creates an object that the asset shares. With a handle it is also registered under
        // localId at once, so from here on a failure has to undo the registration.
        template <typename T>
        tinystl::shared_ptr<T> MakeObject(const ke::string& localId) const
        {
            if (handle == nullptr)
                return tinystl::make_shared<T>();
            return handle->AddAssetNewToLoaded<T>(ke::string_view(localId.c_str(), localId.size()));
        }

        BinaryBuffer& buffer;
        FullMeshAsset& asset;
        const AssetDatabase_BinaryImporterHandle* handle;
        const char* error = nullptr;
    };

    // Drops the pending references of the load that would land in [at, at + size).
    void IgnoreRequestsInto(const AssetDatabase_BinaryImporterHandle& handle, void* at, size_t size)
    {
        // This handle exists only to reach IgnoreRequestedPointers; the database is all that is
        // set on it.
        AssetDatabase_TextImporterHandle requests;
        requests.database = handle.database;
        requests.IgnoreRequestedPointers(at, size);
    }

    void MeshAssetParser::RemoveRegisteredObjects() const
    {
        // Without a handle MakeObject registered nothing, so there is nothing to undo.
        if (handle == nullptr)
            return;
        for (const tinystl::shared_ptr<Mesh>& mesh : asset.meshes)
            handle->RemoveObjectFromAsset(mesh);
        for (const tinystl::shared_ptr<MeshAnimation>& animation : asset.animations)
            handle->RemoveObjectFromAsset(animation);
        // An entry can be empty, because ReadTextures stores whatever the texture import returned.
        for (const tinystl::shared_ptr<Texture>& texture : asset.textures)
            if (texture)
                handle->RemoveObjectFromAsset(texture);
        for (const tinystl::shared_ptr<Material>& material : asset.materials)
        {
            // The textures its text names would otherwise be written into it once it is gone.
            for (MaterialProperty_Texture& texture : material->params.textures)
                IgnoreRequestsInto(*handle, &texture.value, sizeof(texture.value));
            // Must come after the loop above, which needs the addresses inside the still existing
            // material.
            handle->RemoveObjectFromAsset(material);
        }
    }

    // Reads a count that must be non-negative and whose records, at minBytesEach
    // bytes at least, fit in what is left of the file.
    bool MeshAssetParser::ReadCount(int32_t& count, size_t minBytesEach, const char* what)
    {
        if (!ReadValue(count))
            return false;
        if (count < 0)
            return Fail(what);
        // Dividing the remaining size avoids the overflow that multiplying the count could cause.
        // With 100 bytes left and 8 bytes per record, 12 records pass and 13 are refused. A
        // minimum of 0 is treated as 1 to avoid dividing by zero.
        if (size_t(count) > buffer.GetSizeToReadLeft() / (minBytesEach == 0 ? 1 : minBytesEach))
            return Fail(what);
        return true;
    }

    bool MeshAssetParser::Parse()
    {
        uint8_t hasPhysicsData = 0;
        int32_t numMeshes = 0;
        if (!ReadValue(hasPhysicsData) || !ReadCount(numMeshes, kMinMeshBytes, "the mesh count is invalid") ||
            !ReadNamedObjects(numMeshes, asset.meshes, &MeshAssetParser::ReadMesh))
            return false;
        // The collision block sits directly behind the meshes and is read from the same buffer, so
        // the physics system has to stop exactly where the animation count begins. It runs after
        // all meshes are read because it receives the whole list.
        if (hasPhysicsData != 0 && !PhysicsSystem::DeserializeMeshPhysicsDataFromBuffer(asset.meshes, buffer))
            return Fail("the baked collision block is malformed");

        int32_t numAnimations = 0;
        // The least an animation takes is 8 bytes: the length of its name and its channel count.
        if (!ReadCount(numAnimations, 8, "the animation count is invalid") ||
            !ReadNamedObjects(numAnimations, asset.animations, &MeshAssetParser::ReadAnimation))
            return false;
        // The short-circuit order is the file order. Nodes come after the meshes because they
        // refer to them by index.
        return ReadNode(asset.rootNode, 0) && ReadTextures() && ReadMaterials();
    }

    // Reads a byte count and then that many bytes, still encoded. Counting each record as one byte
    // keeps the resize within what is left of the file.
    bool MeshAssetParser::ReadStream(ke::vector<uint8_t>& stream, const char* what)
    {
        int32_t size = 0;
        if (!ReadCount(size, 1, what))
            return false;
        stream.resize(size_t(size));
        return buffer.Read(stream.data(), stream.size()) || Fail("the file ends early");
    }

    // Reads one mesh record behind its name. The streams are kept encoded at first, because the
    // vertex stride depends on the bones and the lightmap flag, which are stored after them.
    bool MeshAssetParser::ReadMesh(Mesh& mesh)
    {
        int32_t numIndices = 0;
        int32_t numVertices = 0;
        if (!ReadValue(mesh.bytesPerIndex) || !ReadValue(numIndices) || !ReadValue(numVertices))
            return false;
        if (mesh.bytesPerIndex != 2 && mesh.bytesPerIndex != 4)
            return Fail("a mesh has an index size other than 2 or 4 bytes");
        // The indices form a triangle list, so 6 is accepted and 7 is refused.
        if (numIndices < 0 || numVertices < 0 || numIndices % 3 != 0)
            return Fail("a mesh has an invalid index or vertex count");
        ke::vector<uint8_t> indexStream;
        ke::vector<uint8_t> vertexStream;
        // A count of zero means the file has no stream and no size field for it either; reading
        // one anyway would swallow the bytes of the next field.
        if (numIndices != 0 && !ReadStream(indexStream, "an index stream size is invalid"))
            return false;
        if (numVertices != 0 && !ReadStream(vertexStream, "a vertex stream size is invalid"))
            return false;
        if (!ReadBones(mesh))
            return false;
        uint8_t importLightmapUvs = 0;
        if (!ReadValue(importLightmapUvs))
            return false;
        // The layout has to equal the one the vertices were encoded with, since its stride drives
        // the decoding. It must be set before DecodeMesh.
        mesh.layout = CreateLayout(false, !mesh.bones.empty(), importLightmapUvs != 0);
        if (!DecodeMesh(mesh, numVertices, numIndices, vertexStream, indexStream))
            return false;
        constexpr const char* notFinite = "the mesh bounds hold a number that is not finite";
        // Scale and size are stored only when the flag is set; otherwise the mesh keeps its
        // defaults of 1 and (0, 0).
        if (importLightmapUvs != 0 &&
            (!ReadFiniteValue(mesh.bakedLightmapUvsScale, "the lightmap scale is not finite") || !ReadValue(mesh.lightmapUvSize)))
            return false;
        // The bounds are taken from the file and not recomputed from the vertices.
        return ReadFiniteValue(mesh.aabb.min, notFinite) && ReadFiniteValue(mesh.aabb.max, notFinite) &&
               ReadFiniteValue(mesh.boundingSphere.pos, notFinite) && ReadFiniteValue(mesh.boundingSphere.radius, notFinite);
    }

    bool MeshAssetParser::ReadBones(Mesh& mesh)
    {
        int32_t numBones = 0;
        if (!ReadCount(numBones, kMinBoneBytes, "the bone count is invalid"))
            return false;
        mesh.bones.resize(size_t(numBones));
        for (Mesh::BoneInfo& bone : mesh.bones)
        {
            if (!ReadString(bone.name) || !ReadValue(bone.idx) || !ReadValue(bone.parentBoneIdx) ||
                !ReadMatrix(bone.offset) || !ReadMatrix(bone.initialLocal))
                return false;
            // A parent of -1 marks a bone without a parent. With 3 bones, idx may be 0 to 2 and
            // parentBoneIdx -1 to 2, so both can be used as subscripts into the bones later.
            if (bone.idx < 0 || bone.idx >= numBones || bone.parentBoneIdx < -1 || bone.parentBoneIdx >= numBones)
                return Fail("a bone index lies outside the skeleton");
        }
        return true;
    }

    // Checks the promised sizes, decodes both streams into the mesh's CPU arrays and then checks
    // the indices. Needs mesh.layout and mesh.bytesPerIndex to be set.
    bool MeshAssetParser::DecodeMesh(Mesh& mesh, int32_t numVertices, int32_t numIndices,
                                     const ke::vector<uint8_t>& vertexStream, const ke::vector<uint8_t>& indexStream)
    {
        const size_t stride = mesh.layout.getStride();
        const size_t vertexBytes = size_t(numVertices) * stride;
        const size_t indexBytes = size_t(numIndices) * size_t(mesh.bytesPerIndex);
        // A 100-byte stream may promise at most 102400 decoded bytes, which is 3200 vertices at a
        // stride of 32. An empty mesh passes with 0 on both sides.
        if (vertexBytes > kMaxDecodedBytes || vertexBytes > vertexStream.size() * kMaxExpansion)
            return Fail("a vertex count does not match its stream");
        // The index codec spends at least one byte per triangle.
        if (indexBytes > kMaxDecodedBytes || size_t(numIndices / 3) > indexStream.size())
            return Fail("an index count does not match its stream");

        // Sized only after both checks, so a false count cannot cause a huge allocation.
        mesh.rawVertices.resize(vertexBytes);
        mesh.rawIndices.resize(indexBytes);
        // The decoders return 0 on success. They are skipped for empty meshes, which have no
        // stream.
        if (numVertices != 0 &&
            meshopt_decodeVertexBuffer(mesh.rawVertices.data(), size_t(numVertices), stride, vertexStream.data(),
                                       vertexStream.size()) != 0)
            return Fail("a vertex stream does not decode");
        if (numIndices != 0 &&
            meshopt_decodeIndexBuffer(mesh.rawIndices.data(), size_t(numIndices), size_t(mesh.bytesPerIndex),
                                      indexStream.data(), indexStream.size()) != 0)
            return Fail("an index stream does not decode");
        // A successful decode says nothing about the range of the indices, so each is compared
        // with the vertex count. A mesh with indices but no vertices fails at its first index.
        for (uint32_t i = 0; i < uint32_t(numIndices); ++i)
        {
            if (mesh.GetIndex(i) >= uint32_t(numVertices))
                return Fail("an index refers to a vertex that does not exist");
        }
        return true;
    }

    bool MeshAssetParser::ReadAnimation(MeshAnimation& animation)
    {
        int32_t numChannels = 0;
        if (!ReadCount(numChannels, 8, "a channel count is invalid"))
            return false;
        // channelNames and channelKeyframes are parallel: entry c of both belongs to one channel.
        animation.channelNames.resize(size_t(numChannels));
        animation.channelKeyframes.resize(size_t(numChannels));
        for (int32_t c = 0; c < numChannels; ++c)
        {
            int32_t numKeyframes = 0;
            if (!ReadString(animation.channelNames[size_t(c)]) ||
                !ReadCount(numKeyframes, sizeof(AnimationKeyframe), "a keyframe count is invalid"))
                return false;
            ke::vector<AnimationKeyframe>& keys = animation.channelKeyframes[size_t(c)];
            keys.resize(size_t(numKeyframes));
            // The keys are copied as raw bytes, so the memory layout of AnimationKeyframe is the
            // file format; changing the struct would make existing converted files unreadable. A
            // channel without keys is accepted.
            if (!buffer.Read(reinterpret_cast<uint8_t*>(keys.data()), keys.size() * sizeof(AnimationKeyframe)))
                return Fail("the file ends early");
            static_assert(sizeof(AnimationKeyframe) % sizeof(float) == 0, "a keyframe is made of floats");
            if (!AllFinite(reinterpret_cast<const float*>(keys.data()), keys.size() * sizeof(AnimationKeyframe) / sizeof(float)))
                return Fail("an animation key holds a number that is not finite");
        }
        return true;
    }

    // Reads a node and then, depth first, the full subtree of each child, which is how the file
    // nests them.
    bool MeshAssetParser::ReadNode(FullMeshAsset_Node& node, int depth)
    {
        // The root has depth 0, so depth 256 is still read and 257 is refused.
        if (depth > kMaxNodeDepth)
            return Fail("the node tree is too deep");
        int32_t meshIdx = -1;
        int32_t numChildren = 0;
        if (!ReadValue(meshIdx) || !ReadMatrix(node.localTransformMatrix) || !ReadValue(node.materialIndex) ||
            !ReadCount(numChildren, kMinNodeBytes, "a child count is invalid"))
            return false;
        // An index outside the mesh list, such as -1, leaves the node without a mesh and is not an
        // error. Several nodes may share one mesh.
        if (meshIdx >= 0 && size_t(meshIdx) < asset.meshes.size())
            node.mesh = asset.meshes[size_t(meshIdx)];
        // All children are created before the recursion, which only resizes the lists of deeper
        // nodes, so the references in the loop stay valid.
        node.childNodes.resize(size_t(numChildren));
        for (FullMeshAsset_Node& child : node.childNodes)
            if (!ReadNode(child, depth + 1))
                return false;
        return true;
    }

    // Options that do not parse cost only the options: the texture gets the defaults and the model
    // still loads.
    TextureMeta ParseTextureMeta(const ke::string& yaml, const ke::string& textureName)
    {
        TextureMeta meta;
        kyaml::Tree tree;
        if (!kyaml::Parse(tree, std::string_view(yaml.c_str(), yaml.size())))
        {
            Log(LogLevel::Error, "Texture options of '%s' do not parse; using the defaults", textureName.c_str());
            return meta;
        }
        TextureMeta::TypeOf()->Deserialize(SerializationContext(tree.Root()), &meta);
        return meta;
    }

    // Dereferences the handle, so it may only be called when importing.
    tinystl::shared_ptr<Texture> MeshAssetParser::ImportEmbeddedTexture(const ke::string& textureName,
                                                                       const TextureMeta& meta) const
    {
        ke::string sublocation("/textures/");
        sublocation.append(textureName);
        // The content holds a name and options but no pixels, hence the null data of size 0. A
        // texture named "wood" is identified by the sublocation "/textures/wood".
        return Texture::ImportTextureFromRawContainer(nullptr, 0, ke::string_view(sublocation.c_str(), sublocation.size()),
                                                      *handle, meta);
    }

    bool MeshAssetParser::ReadTextures()
    {
        int32_t numTextures = 0;
        if (!ReadCount(numTextures, 8, "the texture count is invalid"))
            return false;
        for (int32_t i = 0; i < numTextures; ++i)
        {
            ke::string textureName;
            ke::string metaYaml;
            if (!ReadString(textureName) || !ReadString(metaYaml))
                return false;
            const TextureMeta meta = ParseTextureMeta(metaYaml, textureName);
            // An empty entry is stored when there is no handle, so that textures, textureMetas and
            // textureNames keep matching indices.
            asset.textures.push_back(handle == nullptr ? tinystl::shared_ptr<Texture>() : ImportEmbeddedTexture(textureName, meta));
            asset.textureMetas.push_back(meta);
            asset.textureNames.push_back(textureName);
        }
        return true;
    }

    bool MeshAssetParser::ReadMaterials()
    {
        int32_t numMaterials = 0;
        if (!ReadCount(numMaterials, 8, "the material count is invalid"))
            return false;
        for (int32_t i = 0; i < numMaterials; ++i)
        {
            ke::string materialName;
            ke::string materialYaml;
            if (!ReadString(materialName) || !ReadString(materialYaml))
                return false;
            // The three lists grow together, so one index addresses a material, its name and its
            // text. The text is kept even without a handle, when it is not applied to the
            // material.
            asset.materials.push_back(MakeMaterial(materialName, materialYaml));
            asset.materialNames.push_back(materialName);
            asset.materialYamls.push_back(materialYaml);
        }
        return true;
    }

    // The material of a record, filled from its text when importing. Whatever shader the text
    // names, imported materials draw with the renderer's alpha-cutoff PBR shader (none without a
    // render system).
    tinystl::shared_ptr<Material> MeshAssetParser::MakeMaterial(const ke::string& materialName, const ke::string& materialYaml) const
    {
        tinystl::shared_ptr<Material> material = MakeObject<Material>(materialName);
        if (handle != nullptr)
        {
            handle->DeserializeFromText(material, ke::string_view(materialYaml.c_str(), materialYaml.size()));
            // A reference the text made to a shader would land once the load resolves references.
            IgnoreRequestsInto(*handle, &material->shader, sizeof(material->shader));
        }
        const Render* render = System<Render>::GetInternal();
        // Assigned after the deserialization, which could otherwise overwrite it. Both the render
        // system and its default assets may be absent.
        material->shader = render && render->defaultAssets ? render->defaultAssets->defaultPbrShaderAlphaCutOff : tinystl::shared_ptr<Shader>();
        return material;
    }
}

// Empties everything a parse fills. The root node is reset too, because its tree holds shared
// references that would keep the meshes alive.
static void ClearAsset(FullMeshAsset& asset)
{
    asset.rootNode = FullMeshAsset_Node{};
    asset.meshes.clear();
    asset.animations.clear();
    asset.textures.clear();
    asset.textureNames.clear();
    asset.textureMetas.clear();
    asset.materials.clear();
    asset.materialNames.clear();
    asset.materialYamls.clear();
}

// The asset should come in empty: records are appended to its lists, and node mesh indices count
// from the start of asset.meshes. With two meshes already there, index 0 would pick an old one.
bool ReadMeshAssetContent(BinaryBuffer& content, FullMeshAsset& asset, const char* assetName,
                          const AssetDatabase_BinaryImporterHandle* handle)
{
    MeshAssetParser parser(content, asset, handle);
    if (parser.Parse())
        return true;
    Log(LogLevel::Error, "Failed to load mesh asset '%s': %s", assetName, parser.Error());
    // Has to run before ClearAsset, because it finds the registered objects through the asset's
    // lists.
    parser.RemoveRegisteredObjects();
    ClearAsset(asset);
    return false;
}

// Reads a compressed model without a database: nothing is registered, and the texture entries stay
// empty while their names and options are kept. If decompression fails, the asset is left
// untouched; if parsing fails, it is emptied.
bool ReadMeshAssetFile(const BinaryBuffer& file, FullMeshAsset& asset, const char* assetName)
{
    BinaryBuffer content;
    if (!Compression::Decompress(file, content))
    {
        Log(LogLevel::Error, "Failed to load mesh asset '%s': the data does not decompress", assetName);
        return false;
    }
    return ReadMeshAssetContent(content, asset, assetName);
}
