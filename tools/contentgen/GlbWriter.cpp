/*
 * Turns a GlbScene into the bytes of a binary glTF file by filling a tinygltf model and letting
 * the library serialise it. Vertex data, indices, images, skin matrices and animation keys go
 * through ModelBuilder, which appends them to one shared buffer and hands back an index for the
 * model to refer to. The scene's own cross references are plain indices copied unchanged, so each
 * list has to reach the model complete and in the scene's order.
 */
#include "GlbWriter.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <sstream>

namespace contentgen
{
    namespace
    {
        // Owns the model while it is built. Views and accessors are only ever appended, so an
        // index once returned stays valid.
        class ModelBuilder
        {
        public:
            ModelBuilder() { m_model.buffers.emplace_back(); }

            tinygltf::Model& Model() { return m_model; }

            // Copies the bytes into the buffer, so the caller's data may go away afterwards, and
            // returns the new view's index. A target of 0 stands for neither vertex nor index
            // data, as with images and animation keys.
            int AddView(const void* data, size_t bytes, int target)
            {
                std::vector<unsigned char>& buffer = m_model.buffers[0].data;
                // Accessor data has to start aligned: after a view of 6 bytes two zeros are added
                // and the next view starts at 8. The padding is counted in no view's byteLength.
                while (buffer.size() % 4 != 0)
                    buffer.push_back(0);
                tinygltf::BufferView view;
                view.buffer = 0;
                view.byteOffset = buffer.size();
                view.byteLength = bytes;
                view.target = target;
                const unsigned char* begin = static_cast<const unsigned char*>(data);
                buffer.insert(buffer.end(), begin, begin + bytes);
                m_model.bufferViews.push_back(view);
                return int(m_model.bufferViews.size() - 1);
            }

            // T must agree with componentType, and components with type; nothing here checks
            // either. The vector is flat, so 72 floats with 3 components give a count of 24.
            template<typename T>
            int AddAccessor(const std::vector<T>& values, int componentType, int type, int components, int target,
                            bool withBounds = false)
            {
                tinygltf::Accessor accessor;
                accessor.bufferView = AddView(values.data(), values.size() * sizeof(T), target);
                accessor.componentType = componentType;
                accessor.type = type;
                accessor.count = values.size() / size_t(components);
                // glTF requires bounds for vertex positions and for animation key times, the two
                // uses that ask for them.
                if (withBounds)
                {
                    accessor.minValues.assign(size_t(components), DBL_MAX);
                    accessor.maxValues.assign(size_t(components), -DBL_MAX);
                    // The remainder picks the component: with 3 components, values 0, 3 and 6 feed
                    // the x bounds and 1, 4 and 7 the y bounds.
                    for (size_t i = 0; i < values.size(); ++i)
                    {
                        double& low = accessor.minValues[i % size_t(components)];
                        double& high = accessor.maxValues[i % size_t(components)];
                        low = std::min(low, double(values[i]));
                        high = std::max(high, double(values[i]));
                    }
                }
                m_model.accessors.push_back(accessor);
                return int(m_model.accessors.size() - 1);
            }

        private:
            tinygltf::Model m_model;
        };

        // Each call writes accessors of its own, so d.indices count from this primitive's first
        // vertex even when a mesh has several primitives.
        tinygltf::Primitive MakePrimitive(ModelBuilder& builder, const MeshData& d, int material)
        {
            tinygltf::Primitive primitive;
            primitive.mode = TINYGLTF_MODE_TRIANGLES;
            primitive.material = material;
            primitive.attributes["POSITION"] = builder.AddAccessor(d.positions, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                                   TINYGLTF_TYPE_VEC3, 3, TINYGLTF_TARGET_ARRAY_BUFFER, true);
            primitive.attributes["NORMAL"] = builder.AddAccessor(d.normals, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                                 TINYGLTF_TYPE_VEC3, 3, TINYGLTF_TARGET_ARRAY_BUFFER);
            primitive.attributes["TEXCOORD_0"] = builder.AddAccessor(d.uvs, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                                     TINYGLTF_TYPE_VEC2, 2, TINYGLTF_TARGET_ARRAY_BUFFER);
            // The joints decide for both attributes, because glTF wants joints and weights
            // together: a skinned mesh has to bring four of each per vertex.
            if (!d.joints.empty())
            {
                primitive.attributes["JOINTS_0"] = builder.AddAccessor(d.joints, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                                                       TINYGLTF_TYPE_VEC4, 4, TINYGLTF_TARGET_ARRAY_BUFFER);
                primitive.attributes["WEIGHTS_0"] = builder.AddAccessor(d.weights, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                                        TINYGLTF_TYPE_VEC4, 4, TINYGLTF_TARGET_ARRAY_BUFFER);
            }
            if (d.VertexCount() <= 65536)
            {
                // The 16-bit copy halves the index data: 36 indices take 72 bytes instead of 144.
                // It can be a local because AddView copies it.
                const std::vector<uint16_t> indices(d.indices.begin(), d.indices.end());
                primitive.indices = builder.AddAccessor(indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                                        TINYGLTF_TYPE_SCALAR, 1, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
            }
            else
                primitive.indices = builder.AddAccessor(d.indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                                        TINYGLTF_TYPE_SCALAR, 1, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
            return primitive;
        }

        void AddMesh(ModelBuilder& builder, const GlbMesh& mesh)
        {
            tinygltf::Mesh out;
            out.name = mesh.name;
            // The mesh's own data becomes primitive 0; the further primitives follow in their
            // order, each with its own material.
            out.primitives.push_back(MakePrimitive(builder, mesh.data, mesh.material));
            for (const GlbPrimitive& primitive : mesh.morePrimitives)
                out.primitives.push_back(MakePrimitive(builder, primitive.data, primitive.material));
            builder.Model().meshes.push_back(out);
        }

        // Adds one image, one sampler and one texture per call, so a texture keeps the index it
        // has in the scene and materials can refer to it by that number.
        void AddTexture(ModelBuilder& builder, const GlbTexture& texture)
        {
            tinygltf::Model& model = builder.Model();
            tinygltf::Image image;
            image.name = texture.name;
            // An image stored in a buffer view has no file name to tell its format, so glTF
            // requires the MIME type here.
            image.mimeType = "image/png";
            image.bufferView = builder.AddView(texture.png.data(), texture.png.size(), 0);
            model.images.push_back(image);

            tinygltf::Sampler sampler;
            sampler.magFilter = texture.nearest ? TINYGLTF_TEXTURE_FILTER_NEAREST : TINYGLTF_TEXTURE_FILTER_LINEAR;
            // Only the smooth variant blends between mipmaps; the nearest one samples the
            // full-size image at any distance.
            sampler.minFilter = texture.nearest ? TINYGLTF_TEXTURE_FILTER_NEAREST : TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
            sampler.wrapS = sampler.wrapT = texture.clamp ? TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE : TINYGLTF_TEXTURE_WRAP_REPEAT;
            model.samplers.push_back(sampler);

            tinygltf::Texture out;
            out.name = texture.name;
            out.source = int(model.images.size() - 1);
            out.sampler = int(model.samplers.size() - 1);
            model.textures.push_back(out);
        }

        void AddAnimation(ModelBuilder& builder, const GlbAnimation& animation)
        {
            tinygltf::Animation out;
            out.name = animation.name;
            // Samplers and channels grow in step, so channel i reads sampler i. The times are
            // written again for each channel, even where channels share them.
            for (const GlbChannel& channel : animation.channels)
            {
                // A rotation key is a quaternion of 4 floats and any other path is taken as 3
                // floats, so values must hold that many floats for each entry in times.
                const bool rotation = channel.path == "rotation";
                tinygltf::AnimationSampler sampler;
                sampler.interpolation = "LINEAR";
                sampler.input = builder.AddAccessor(channel.times, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR,
                                                    1, 0, true);
                sampler.output = builder.AddAccessor(channel.values, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                     rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, rotation ? 4 : 3, 0);
                out.samplers.push_back(sampler);
                tinygltf::AnimationChannel target;
                target.sampler = int(out.samplers.size() - 1);
                target.target_node = channel.node;
                target.target_path = channel.path;
                out.channels.push_back(target);
            }
            builder.Model().animations.push_back(out);
        }
    }

    // On success out is replaced and error left alone; on failure error is set and out keeps its
    // old contents.
    bool WriteGlb(const GlbScene& scene, std::vector<uint8_t>& out, std::string& error)
    {
        ModelBuilder builder;
        tinygltf::Model& model = builder.Model();
        model.asset.version = "2.0";
        model.asset.generator = "kelmir-contentgen";
        for (const GlbTexture& texture : scene.textures)
            AddTexture(builder, texture);
        for (const GlbMaterial& material : scene.materials)
        {
            tinygltf::Material out;
            out.name = material.name;
            out.pbrMetallicRoughness.baseColorFactor.assign(material.baseColor, material.baseColor + 4);
            // An index of -1 means no texture to tinygltf, and likewise no mesh or no skin on the
            // nodes below.
            out.pbrMetallicRoughness.baseColorTexture.index = material.baseColorTexture;
            model.materials.push_back(out);
        }
        for (const GlbMesh& mesh : scene.meshes)
            AddMesh(builder, mesh);
        for (const GlbNode& node : scene.nodes)
        {
            tinygltf::Node out;
            out.name = node.name;
            out.mesh = node.mesh;
            out.skin = node.skin;
            out.children = node.children;
            // Zero is glTF's default translation, so leaving it out changes nothing.
            if (node.translation[0] != 0 || node.translation[1] != 0 || node.translation[2] != 0)
                out.translation.assign(node.translation, node.translation + 3);
            // A unit quaternion with w equal to 1 is the identity, which is also the default, so
            // testing w alone is enough.
            if (node.rotation[3] != 1)
                out.rotation.assign(node.rotation, node.rotation + 4);
            model.nodes.push_back(out);
        }
        for (const GlbSkin& skin : scene.skins)
        {
            tinygltf::Skin out;
            out.joints = skin.joints;
            // One matrix of 16 floats per joint, in the order of skin.joints: 12 joints need 192
            // floats.
            out.inverseBindMatrices = builder.AddAccessor(skin.inverseBindMatrices, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                          TINYGLTF_TYPE_MAT4, 16, 0);
            model.skins.push_back(out);
        }
        for (const GlbAnimation& animation : scene.animations)
            AddAnimation(builder, animation);
        tinygltf::Scene root;
        root.nodes = scene.rootNodes;
        model.scenes.push_back(root);
        model.defaultScene = 0;

        tinygltf::TinyGLTF writer;
        std::ostringstream stream;
        // The two flags ask for compact JSON and for the binary container.
        if (!writer.WriteGltfSceneToStream(&model, stream, false, true))
        {
            error = "the model does not serialise";
            return false;
        }
        // A std::string keeps embedded zero bytes, so the binary data comes through whole.
        const std::string bytes = stream.str();
        out.assign(bytes.begin(), bytes.end());
        return true;
    }
}
