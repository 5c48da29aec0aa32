/*
 * Converts a binary glTF held in memory into a ConvertedModel. ConvertGlb checks the magic and the
 * JSON nesting, loads the data with callbacks that refuse outside files and keep images encoded,
 * and hands the parsed model to ModelConverter. Its steps feed one another: the parent table
 * serves skins and scene roots, the texture names serve materials, and the list of converted
 * meshes serves the node tree. Meshes, clips and materials draw their names from one shared set.
 * The first step that fails ends the run with its reason in the error string.
 */
#include "GltfImporter.h"

#include "AssetNames.h"
#include "GltfAnimation.h"
#include "GltfGeometry.h"
#include "TextureEncoder.h"

#include <kyaml/kyaml.h>

#include <tiny_gltf.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

namespace kconvert
{
    namespace
    {
        // Limits the recursion of ConvertNode. Scene roots count as depth 1, so a chain of 256
        // nodes passes and one of 257 fails.
        constexpr int kMaxNodeDepth = 256;
        // Far beyond what glTF's own structure needs; the JSON parser recurses once per level.
        constexpr size_t kMaxJsonNesting = 128;

        uint32_t ReadLe32(const uint8_t* bytes)
        {
            // Builds the number byte by byte, so neither the machine's byte order nor the
            // alignment of the data matters. The bytes 10 01 00 00 (hex) give 0x110, which is 272.
            // Widening before the shift keeps the top byte out of a signed int's sign bit.
            return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        }

        // The deepest nesting of arrays and objects in a JSON text, outside strings.
        size_t JsonNesting(const uint8_t* text, size_t size)
        {
            // One pass without recursion, so the scan itself cannot exhaust the stack. For
            // {"a":[1,{"b":2}]} the depth reaches 3. Bracket kinds are not matched against each
            // other, as only the depth matters here.
            size_t depth = 0, deepest = 0;
            bool inString = false;
            for (size_t i = 0; i < size; ++i)
            {
                const uint8_t c = text[i];
                if (inString)
                {
                    // Skips the character after a backslash, so an escaped quote does not end the
                    // string. Otherwise the brackets in the rest of the text would be counted
                    // wrongly.
                    if (c == '\\')
                        ++i;
                    else if (c == '"')
                        inString = false;
                }
                else if (c == '"')
                    inString = true;
                else if (c == '[' || c == '{')
                    deepest = std::max(deepest, ++depth);
                else if ((c == ']' || c == '}') && depth > 0)
                    --depth;
            }
            return deepest;
        }

        // A ".glb" whose first chunk (the JSON text) nests too deeply for the parser's stack.
        bool CheckJsonChunk(const uint8_t* data, size_t size, std::string& error)
        {
            // The file header takes 12 bytes and the chunk header 8, so the chunk's length is read
            // at byte 12 and its text starts at byte 20.
            constexpr size_t kHeaderBytes = 12, kChunkHeaderBytes = 8;
            if (size < kHeaderBytes + kChunkHeaderBytes)
                return true;  // the loader names what is missing
            // The declared length is cut to the bytes that are there, so a false length cannot
            // lead the scan past the end. In a file of 100 bytes at most 80 are scanned.
            const size_t chunkBytes = std::min(size_t(ReadLe32(data + kHeaderBytes)), size - kHeaderBytes - kChunkHeaderBytes);
            if (JsonNesting(data + kHeaderBytes + kChunkHeaderBytes, chunkBytes) <= kMaxJsonNesting)
                return true;
            error = "the model's JSON nests deeper than " + std::to_string(kMaxJsonNesting) + " levels";
            return false;
        }

        // Embedded images are kept encoded; the texture converter decodes them. The loader hands
        // over an image's buffer view without checking it against its buffer: the bytes must lie
        // inside one of the model's buffers (userData, loaded before the images).
        bool KeepImageBytes(tinygltf::Image* image, const int index, std::string* error, std::string*, int, int,
                            const unsigned char* bytes, int size, void* userData)
        {
            // The model that is still being loaded; ConvertGlb passes its address to
            // SetImageLoader.
            const auto* model = static_cast<const tinygltf::Model*>(userData);
            // The addresses are compared as integers, because ordering pointers into different
            // arrays has no defined result in C++.
            const uintptr_t first = reinterpret_cast<uintptr_t>(bytes);
            bool inside = false;
            for (const tinygltf::Buffer& buffer : model->buffers)
            {
                const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer.data.data());
                // Compares by subtraction so that no sum can overflow. For a buffer of 100 bytes
                // at address 1000 and an image at 1080, the offset is 80 and at most 20 bytes may
                // follow, so a size of 30 is refused.
                inside = inside || (size >= 0 && first >= begin && first - begin <= buffer.data.size() &&
                                    size_t(size) <= buffer.data.size() - (first - begin));
            }
            if (!inside)
            {
                if (error != nullptr)
                    *error += "image[" + std::to_string(index) + "]'s buffer view lies outside its buffer";
                return false;
            }
            // The bytes are copied as they are. The size in pixels is not known before decoding,
            // so -1 is stored; ConvertTextures takes the real image from DecodeImage.
            image->image.assign(bytes, bytes + size);
            image->width = image->height = image->component = -1;
            return true;
        }

        // The whole view, as declared, must lie inside its buffer: the loader hands KeepImageBytes
        // a length cut to an int.
        bool CheckImageViews(const tinygltf::Model& model, std::string& error)
        {
            // A declared length of 4294967306 bytes is cut to 10 as a 32-bit int and could pass
            // the test in KeepImageBytes, so the lengths are compared here at full width once the
            // model is loaded.
            for (size_t i = 0; i < model.images.size(); ++i)
            {
                const int viewIndex = model.images[i].bufferView;
                if (viewIndex < 0)
                    continue;
                const tinygltf::BufferView& view = model.bufferViews[size_t(viewIndex)];
                const size_t bufferBytes = model.buffers[size_t(view.buffer)].data.size();
                // The offset is tested first, which keeps the subtraction from wrapping below
                // zero. With 100 bytes in the buffer, offset 90 and length 20 fail because 20 is
                // more than the 10 left.
                if (view.byteOffset > bufferBytes || view.byteLength > bufferBytes - view.byteOffset)
                {
                    error = "image[" + std::to_string(i) + "]'s buffer view lies outside its buffer";
                    return false;
                }
            }
            return true;
        }

        // Models are read from memory only: a reference to another file is an error.
        bool RefuseFile(std::vector<unsigned char>*, std::string* error, const std::string& path, void*)
        {
            if (error != nullptr)
                *error += "the model refers to the outside file '" + path + "'\n";
            return false;
        }
        // Together with RefuseFile these stand in for the loader's file access: no file exists,
        // paths stay as written, and writing fails. None of them touches the disk.
        bool NoFileExists(const std::string&, void*) { return false; }
        std::string KeepPath(const std::string& path, void*) { return path; }
        bool RefuseWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

        // Bits, because several materials may use one texture in different ways: a texture used
        // for both colour and normals has the value 5.
        enum TextureUse : unsigned { UseColor = 1, UseData = 2, UseNormal = 4 };

        // Runs the conversion of one parsed model. It holds references to the model and the
        // output, so both must outlive it. The member tables are filled by one step and read by
        // later ones, which fixes the order in Run.
        class ModelConverter
        {
        public:
            ModelConverter(const tinygltf::Model& model, ConvertedModel& out) : m_model(model), m_out(out) {}

            bool Run(std::string& error)
            {
                // Comes before the first Claim, while the name cannot yet have been given to a
                // mesh, clip or material.
                m_ids.Reserve("FullMeshAsset");
                // Meshes claim their names first: materials and clips give way.
                return CheckNodes(error) && FindParents(error) && ConvertTextures(error) && ConvertMeshes(error) &&
                       ConvertAnimations(error) && ConvertMaterials(error) && ConvertScene(error);
            }

        private:
            // Every node counts, in the scene or not: bones and animation channels use them too.
            bool CheckNodes(std::string& error) const
            {
                // Goes first so that the later steps can build matrices and rest poses from the
                // nodes without testing them again.
                for (size_t n = 0; n < m_model.nodes.size(); ++n)
                {
                    std::string reason;
                    if (!CheckNodeTransform(m_model.nodes[n], reason))
                    {
                        error = "node '" + NodeName(m_model, int(n)) + "': " + reason;
                        return false;
                    }
                }
                return true;
            }

            bool FindParents(std::string& error)
            {
                // Inverts the child lists into one parent per node, with -1 for roots. A parent
                // that is already set means the node is listed twice, which would make the
                // hierarchy something other than a tree.
                m_parents.assign(m_model.nodes.size(), -1);
                for (size_t n = 0; n < m_model.nodes.size(); ++n)
                    for (const int child : m_model.nodes[n].children)
                    {
                        if (child < 0 || size_t(child) >= m_model.nodes.size() || m_parents[size_t(child)] != -1 ||
                            size_t(child) == n)
                        {
                            error = "node " + std::to_string(n) + " has a bad or shared child";
                            return false;
                        }
                        m_parents[size_t(child)] = int(n);
                    }
                // One parent each does not rule out a loop, so that is tested once the table is
                // complete.
                return RefuseCycles(error);
            }

            // With one parent each, a node that is its own ancestor sits on a loop, and every
            // walk up from it would never end. Each walk stops at the first node an earlier
            // walk has cleared, so every node is visited once.
            bool RefuseCycles(std::string& error) const
            {
                enum : uint8_t { Unvisited, OnWalk, Cleared };
                std::vector<uint8_t> state(m_parents.size(), Unvisited);
                std::vector<size_t> walk;
                for (size_t n = 0; n < m_parents.size(); ++n)
                {
                    walk.clear();
                    int up = int(n);
                    // With the parents {1, 2, -1} the walk from node 0 visits 0, 1 and 2, and the
                    // walks from 1 and 2 then end at once. With {2, 0, 1} the walk goes 0, 2, 1
                    // and returns to 0, which is still OnWalk, so node 0 is reported.
                    for (; up >= 0 && state[size_t(up)] == Unvisited; up = m_parents[size_t(up)])
                    {
                        state[size_t(up)] = OnWalk;
                        walk.push_back(size_t(up));
                    }
                    if (up >= 0 && state[size_t(up)] == OnWalk)
                    {
                        error = "node " + std::to_string(up) + " is its own ancestor";
                        return false;
                    }
                    // The walk ended at a root or at a cleared node, so none of the nodes on it
                    // can lead into a loop.
                    for (const size_t visited : walk)
                        state[visited] = Cleared;
                }
                return true;
            }

            std::vector<unsigned> TextureUses() const
            {
                // One set of bits per texture, gathered over all materials, since ConvertTextures
                // encodes a texture once for all its uses. Indices outside the list, such as -1
                // for no texture, are ignored.
                std::vector<unsigned> uses(m_model.textures.size(), 0);
                auto mark = [&uses](int texture, unsigned use) {
                    if (texture >= 0 && size_t(texture) < uses.size())
                        uses[size_t(texture)] |= use;
                };
                for (const tinygltf::Material& material : m_model.materials)
                {
                    mark(material.pbrMetallicRoughness.baseColorTexture.index, UseColor);
                    mark(material.emissiveTexture.index, UseColor);
                    mark(material.pbrMetallicRoughness.metallicRoughnessTexture.index, UseData);
                    mark(material.occlusionTexture.index, UseData);
                    mark(material.normalTexture.index, UseNormal);
                }
                return uses;
            }

            TextureMeta MetaOfTexture(const tinygltf::Texture& texture, unsigned use) const
            {
                TextureMeta meta;
                // Without a valid sampler, or with a setting not listed here, the defaults of
                // TextureMeta stay in place.
                if (texture.sampler >= 0 && size_t(texture.sampler) < m_model.samplers.size())
                {
                    const tinygltf::Sampler& sampler = m_model.samplers[size_t(texture.sampler)];
                    if (sampler.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE)
                        meta.wrapMode = TextureWrapMode::Clamp;
                    else if (sampler.wrapS == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT)
                        meta.wrapMode = TextureWrapMode::Mirror;
                    if (sampler.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST)
                        meta.samplingMode = TextureSamplingMode::Point;
                }
                meta.isNormalMap = (use & UseNormal) != 0;
                // Colour is taken as sRGB, but one use as data or normals makes the whole texture
                // linear, since decoding would change the stored numbers. A texture with no
                // recorded use counts as colour.
                meta.isSrgbIn = meta.isSrgbOut = (use & (UseNormal | UseData)) == 0;
                // Textures of a model are created with these flags as they are.
                meta.flags = EffectiveTextureFlags(meta);
                return meta;
            }

            bool ConvertTextures(std::string& error)
            {
                const std::vector<unsigned> uses = TextureUses();
                // Textures have their own set of names, apart from m_ids, so a texture may have
                // the same name as a mesh.
                UniqueNames names;
                // Has one slot per glTF texture. A slot that stays empty marks a texture that was
                // left out, and AddTexture then writes no reference to it.
                m_textureNames.assign(m_model.textures.size(), std::string());
                for (size_t t = 0; t < m_model.textures.size(); ++t)
                {
                    const tinygltf::Texture& texture = m_model.textures[t];
                    if (texture.source < 0 || size_t(texture.source) >= m_model.images.size())
                    {
                        m_out.warnings.push_back("texture " + std::to_string(t) + " has no image and is left out");
                        continue;
                    }
                    const tinygltf::Image& image = m_model.images[size_t(texture.source)];
                    // The image's name is preferred, then the texture's. If neither is usable,
                    // SanitizeName is given a fallback made from the index, such as "Texture_3".
                    const std::string& rawName = !image.name.empty() ? image.name : texture.name;
                    EmbeddedTexture embedded;
                    embedded.name = names.Claim(SanitizeName(rawName, "Texture_" + std::to_string(t)));
                    embedded.meta = MetaOfTexture(texture, uses[t]);
                    RgbaImage pixels;
                    // The image holds the encoded bytes that KeepImageBytes stored. Two textures
                    // that share an image are decoded separately, because their samplers and uses
                    // may call for different settings.
                    if (!DecodeImage(image.image.data(), image.image.size(), pixels, error) ||
                        !EncodeTexture(pixels, embedded.meta, embedded.dds, error))
                    {
                        error = "embedded texture '" + embedded.name + "': " + error;
                        return false;
                    }
                    // The name and meta are used here, before the last line moves the record away.
                    m_textureNames[t] = embedded.name;
                    m_out.content.textures.push_back({embedded.name, WriteTextureMetaFields(embedded.meta)});
                    m_out.textures.push_back(std::move(embedded));
                }
                return true;
            }

            static void AddColor(kyaml::NodeRef colors, const char* uniform, const std::vector<double>& value)
            {
                kyaml::NodeRef entry = colors.AppendChild();
                entry.SetType(kyaml::MAP);
                entry.AppendChild("name") << uniform;
                kyaml::NodeRef color = entry.AppendChild("value");
                color.SetType(kyaml::KEYMAP);
                const char* channels[4] = {"r", "g", "b", "a"};
                // Missing channels become 1, so a factor of three values gets full alpha and an
                // empty one gives opaque white.
                for (size_t i = 0; i < 4; ++i)
                    color.AppendChild(channels[i]) << float(i < value.size() ? value[i] : 1.0);
            }

            void AddTexture(kyaml::NodeRef textures, const char* uniform, int texture) const
            {
                // Covers three cases with no entry to write: the material has no such texture, its
                // index is out of range, or the texture was left out for lack of an image.
                if (texture < 0 || size_t(texture) >= m_textureNames.size() || m_textureNames[size_t(texture)].empty())
                    return;
                kyaml::NodeRef entry = textures.AppendChild();
                entry.SetType(kyaml::MAP);
                entry.AppendChild("name") << uniform;
                // A reference to an object of this model: "$" and its local id.
                entry.AppendChild("value") << "$" + EmbeddedTextureId(m_textureNames[size_t(texture)], "texture");
            }

            std::string MaterialYaml(const tinygltf::Material& material) const
            {
                kyaml::Tree tree;
                kyaml::NodeRef root = tree.Root();
                root.SetType(kyaml::MAP);
                kyaml::NodeRef params = root.AppendChild("params");
                params.SetType(kyaml::KEYMAP);
                kyaml::NodeRef colors = params.AppendChild("colors");
                colors.SetType(kyaml::KEYSEQ);
                AddColor(colors, "uparam_albedoColor", material.pbrMetallicRoughness.baseColorFactor);
                const std::vector<double>& emissive = material.emissiveFactor;
                // An emissive colour is written only when there is an emissive texture or a factor
                // that is not black. With a texture but no factor of three values the colour is
                // white, which leaves the texture's own colour unchanged.
                if (material.emissiveTexture.index >= 0 || (emissive.size() == 3 && (emissive[0] != 0 || emissive[1] != 0 || emissive[2] != 0)))
                    AddColor(colors, "uparam_emissiveColor", {emissive.size() == 3 ? emissive[0] : 1.0,
                                                               emissive.size() == 3 ? emissive[1] : 1.0,
                                                               emissive.size() == 3 ? emissive[2] : 1.0, 1.0});
                kyaml::NodeRef textures = params.AppendChild("textures");
                textures.SetType(kyaml::KEYSEQ);
                AddTexture(textures, "sparam_albedoTexture", material.pbrMetallicRoughness.baseColorTexture.index);
                AddTexture(textures, "sparam_emissiveTexture", material.emissiveTexture.index);
                return kyaml::Emit(tree);
            }

            bool ConvertMaterials(std::string& error)
            {
                for (size_t m = 0; m < m_model.materials.size(); ++m)
                {
                    const tinygltf::Material& material = m_model.materials[m];
                    // Adds one record per glTF material in the same order, so the material indices
                    // that ConvertMeshes took from the primitives also fit the output list.
                    const std::string name = m_ids.Claim(SanitizeName(material.name, "Material_" + std::to_string(m)));
                    const std::vector<double>& color = material.pbrMetallicRoughness.baseColorFactor;
                    // Tested before MaterialYaml, where AddColor narrows the factors to float.
                    if (!AreFiniteFloats(color.data(), color.size()) ||
                        !AreFiniteFloats(material.emissiveFactor.data(), material.emissiveFactor.size()))
                    {
                        error = "material '" + name + "': a colour factor is not finite";
                        return false;
                    }
                    m_out.content.materials.push_back({name, MaterialYaml(material)});
                }
                return true;
            }

            // The skin of the first node that shows each mesh, -1 for none.
            std::vector<int> SkinOfMeshes() const
            {
                std::vector<int> skins(m_model.meshes.size(), -1);
                // Kept apart from skins, because the first node may show the mesh without a skin.
                // If node 2 shows mesh 0 unskinned and node 5 shows it with skin 1, the entry
                // stays -1.
                std::vector<bool> seen(m_model.meshes.size(), false);
                for (const tinygltf::Node& node : m_model.nodes)
                    if (node.mesh >= 0 && size_t(node.mesh) < skins.size() && !seen[size_t(node.mesh)])
                    {
                        seen[size_t(node.mesh)] = true;
                        if (node.skin >= 0 && size_t(node.skin) < m_model.skins.size())
                            skins[size_t(node.mesh)] = node.skin;
                    }
                return skins;
            }

            bool ConvertMeshes(std::string& error)
            {
                const std::vector<int> skins = SkinOfMeshes();
                m_meshesOfMesh.assign(m_model.meshes.size(), {});
                for (size_t m = 0; m < m_model.meshes.size(); ++m)
                {
                    const tinygltf::Mesh& source = m_model.meshes[m];
                    // Built once per glTF mesh and shared by its primitives. The list stays empty
                    // without a skin, which ConvertPrimitive takes to mean unskinned.
                    std::vector<BoneRecord> bones;
                    if (skins[m] >= 0 && !BuildSkinBones(m_model, skins[m], m_parents, bones, error))
                        return false;
                    const std::string baseName = SanitizeName(source.name, "Mesh_" + std::to_string(m));
                    for (size_t p = 0; p < source.primitives.size(); ++p)
                    {
                        const tinygltf::Primitive& primitive = source.primitives[p];
                        // Left out with a warning rather than an error, so the rest of the model
                        // still converts.
                        if (primitive.mode != TINYGLTF_MODE_TRIANGLES)
                        {
                            m_out.warnings.push_back("mesh '" + baseName + "': a primitive of mode " +
                                                     std::to_string(primitive.mode) + " is no triangle list and is left out");
                            continue;
                        }
                        MeshRecord mesh;
                        // A mesh "Body" with three primitives claims "Body_0" to "Body_2"; a
                        // single primitive claims the plain name. The number is the place in the
                        // glTF list, so a primitive left out leaves a gap.
                        mesh.name = m_ids.Claim(source.primitives.size() > 1 ? baseName + "_" + std::to_string(p) : baseName);
                        if (!ConvertPrimitive(m_model, primitive, bones, mesh, error))
                        {
                            error = "mesh '" + mesh.name + "': " + error;
                            return false;
                        }
                        // A missing or out-of-range material becomes -1, so the index that is
                        // passed on can be relied upon.
                        const int material = primitive.material >= 0 && size_t(primitive.material) < m_model.materials.size()
                                                 ? primitive.material : -1;
                        // Records the index the mesh is about to get, so it must come before the
                        // push_back. Output indices differ from glTF mesh indices as soon as a
                        // mesh has several primitives or one is left out.
                        m_meshesOfMesh[m].push_back({int32_t(m_out.content.meshes.size()), material});
                        m_out.content.meshes.push_back(std::move(mesh));
                    }
                }
                return true;
            }

            bool ConvertAnimations(std::string& error)
            {
                // Declared outside the loop and passed by reference, so all clips draw on the same
                // allowance of 8388608 keys.
                size_t keyBudget = kMaxKeysPerModel;
                for (size_t a = 0; a < m_model.animations.size(); ++a)
                {
                    AnimationRecord clip;
                    clip.name = m_ids.Claim(SanitizeName(m_model.animations[a].name, "Animation_" + std::to_string(a)));
                    if (!ConvertAnimation(m_model, m_model.animations[a], clip, keyBudget, error))
                    {
                        error = "animation '" + clip.name + "': " + error;
                        return false;
                    }
                    m_out.content.animations.push_back(std::move(clip));
                }
                return true;
            }

            bool ConvertNode(int index, int depth, NodeRecord& node, std::string& error)
            {
                // Tested on entry, before the node's children are visited, so the recursion ends
                // one level past the limit at the latest.
                if (depth > kMaxNodeDepth)
                {
                    error = "the node tree is deeper than " + std::to_string(kMaxNodeDepth);
                    return false;
                }
                const tinygltf::Node& source = m_model.nodes[size_t(index)];
                node.localTransform = NodeLocalMatrix(source);
                if (source.mesh >= 0 && size_t(source.mesh) < m_meshesOfMesh.size())
                {
                    const std::vector<MeshUse>& uses = m_meshesOfMesh[size_t(source.mesh)];
                    // A record holds one mesh, so a single primitive goes on the node itself.
                    // Several become extra child nodes that keep the default transform of
                    // NodeRecord, placed ahead of the node's real children. A mesh whose
                    // primitives were all left out adds nothing.
                    if (uses.size() == 1)
                        node.meshIdx = uses[0].meshIdx, node.materialIndex = uses[0].materialIndex;
                    else
                        for (const MeshUse& use : uses)
                        {
                            NodeRecord part;
                            part.meshIdx = use.meshIdx;
                            part.materialIndex = use.materialIndex;
                            node.children.push_back(part);
                        }
                }
                for (const int child : source.children)
                {
                    node.children.emplace_back();
                    // The reference to the new child stays valid during the call, because the
                    // recursion adds to that child's own list and not to this one.
                    if (!ConvertNode(child, depth + 1, node.children.back(), error))
                        return false;
                }
                return true;
            }

            bool ConvertScene(std::string& error)
            {
                std::vector<int> roots;
                // Takes the default scene, or else the first. Without a usable scene all nodes
                // that have no parent become roots, so a model that lists none still yields its
                // whole tree.
                const int scene = m_model.defaultScene >= 0 ? m_model.defaultScene : (m_model.scenes.empty() ? -1 : 0);
                if (scene >= 0 && size_t(scene) < m_model.scenes.size())
                    roots = m_model.scenes[size_t(scene)].nodes;
                else
                    for (size_t n = 0; n < m_parents.size(); ++n)
                        if (m_parents[n] < 0)
                            roots.push_back(int(n));
                for (const int root : roots)
                {
                    // A root must have no parent. A node listed as a root and also as a child
                    // would otherwise be able to appear twice in the output tree.
                    if (root < 0 || size_t(root) >= m_model.nodes.size() || m_parents[size_t(root)] != -1)
                    {
                        error = "the scene lists a bad root node " + std::to_string(root);
                        return false;
                    }
                    // The output has one root node of its own, and the scene's roots become its
                    // children, however many there are.
                    m_out.content.rootNode.children.emplace_back();
                    if (!ConvertNode(root, 1, m_out.content.rootNode.children.back(), error))
                        return false;
                }
                return true;
            }

            // One converted primitive: its index in the output meshes, and its material or -1.
            struct MeshUse
            {
                int32_t meshIdx;
                int32_t materialIndex;
            };

            const tinygltf::Model& m_model;
            ConvertedModel& m_out;
            UniqueNames m_ids;
            // The parent of each node, -1 for roots; filled by FindParents.
            std::vector<int> m_parents;
            std::vector<std::string> m_textureNames;
            // For each glTF mesh, the output meshes made from its primitives.
            std::vector<std::vector<MeshUse>> m_meshesOfMesh;
        };
    }

    std::string EmbeddedTextureId(const std::string& name, const char* suffix)
    {
        return "/textures/" + name + suffix;
    }

    bool ConvertGlb(const uint8_t* data, size_t size, ConvertedModel& out, std::string& error)
    {
        // Whatever the caller had in out is dropped first. After a failure it may hold the results
        // of the steps that succeeded, so it should be used only when the call returns true.
        out = ConvertedModel();
        // The length is tested before memcmp reads the first four bytes. The upper limit is there
        // because the loader takes the size as an unsigned int, and a larger one would be cut.
        if (size < 12 || size > size_t(UINT_MAX) || memcmp(data, "glTF", 4) != 0)
        {
            error = "not a binary glTF file (bad magic)";
            return false;
        }
        // Must come before the loader runs, since its parser is what deep nesting would overwhelm.
        if (!CheckJsonChunk(data, size, error))
            return false;
        tinygltf::Model model;
        tinygltf::TinyGLTF loader;
        // The callback gets the same model the loader fills, so it can compare an image's bytes
        // with the buffers loaded so far.
        loader.SetImageLoader(&KeepImageBytes, &model);
        loader.SetFsCallbacks({&NoFileExists, &KeepPath, &RefuseFile, &RefuseWrite, nullptr});
        std::string warnings;
        if (!loader.LoadBinaryFromMemory(&model, &error, &warnings, data, unsigned(size), ""))
        {
            // Callback messages can end in a line break, as the one from RefuseFile does. Trimming
            // lets the text be used as a single line, and an error left empty gets a general
            // message.
            while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
                error.pop_back();
            if (error.empty())
                error = "the model does not parse";
            return false;
        }
        if (!CheckImageViews(model, error))
            return false;
        ModelConverter converter(model, out);
        return converter.Run(error);
    }
}
