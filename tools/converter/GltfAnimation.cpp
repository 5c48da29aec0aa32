/*
 * Turns a glTF animation into a clip with one channel per animated node, whose keyframes each hold
 * a full transform. glTF keeps translation, rotation and scale in separate samplers with their own
 * times, so ConvertAnimation first reads and groups the samplers by node. BuildChannel then merges
 * their times and evaluates every sampler of the node at each one, with the rest pose filling in
 * for absent paths. Sample relies on what ReadSampler has checked: at least one key, finite
 * ascending times and a matching number of values.
 */
#include "GltfAnimation.h"

#include "GltfAccessor.h"
#include "GltfGeometry.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kconvert
{
    namespace
    {
        enum Path { Translation, Rotation, Scale, PathCount };
        // Indexed by Path, so the order must follow the enum.
        const int kPathComponents[PathCount] = {3, 4, 3};

        struct Sampler
        {
            std::vector<float> times;
            std::vector<float> values;  // per key: components, or in-tangent, value, out-tangent for cubic splines
            std::string interpolation;
            int components = 0;

            // part is 0 for the in-tangent, 1 for the value and 2 for the out-tangent; without
            // cubic splines it is ignored, so callers can pass 1 for the value in either case. For
            // a cubic rotation, key 2 and part 1 start at float (2 * 3 + 1) * 4 = 28.
            const float* Value(size_t key, int part) const
            {
                const bool cubic = interpolation == "CUBICSPLINE";
                return &values[(key * (cubic ? 3 : 1) + (cubic ? size_t(part) : 0)) * size_t(components)];
            }
        };

        void NormalizeQuaternion(float q[4])
        {
            const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            // A quaternion of almost no length has no direction to keep and becomes the identity
            // instead of being divided by about zero.
            if (length <= 1e-12f)
            {
                q[0] = q[1] = q[2] = 0, q[3] = 1;
                return;
            }
            for (int i = 0; i < 4; ++i)
                q[i] /= length;
        }

        void Slerp(const float a[4], const float b[4], float t, float out[4])
        {
            float cosTheta = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
            // q and -q are the same rotation, so flipping b when the dot product is negative takes
            // the shorter way round.
            const float sign = cosTheta < 0 ? -1.0f : 1.0f;
            cosTheta *= sign;
            float wa = 1 - t, wb = t * sign;
            // Near-equal rotations keep the linear weights, because sin(theta) would be close to
            // zero; this also keeps acos within its domain. For rotations 90 degrees apart, theta
            // is 45 degrees, and at t = 0.5 both weights are about 0.541.
            if (cosTheta < 0.9995f)
            {
                const float theta = std::acos(cosTheta), sinTheta = std::sin(theta);
                wa = std::sin((1 - t) * theta) / sinTheta;
                wb = std::sin(t * theta) / sinTheta * sign;
            }
            for (int i = 0; i < 4; ++i)
                out[i] = wa * a[i] + wb * b[i];
            NormalizeQuaternion(out);
        }

        void Sample(const Sampler& s, float time, bool isRotation, float out[4])
        {
            const size_t last = s.times.size() - 1;
            // Finds the first key after time, so the key before it is the last one at or before
            // time. With times 0, 1, 1, 2 and time 1 this gives 3: of two keys at the same time,
            // the later one counts.
            size_t k = size_t(std::upper_bound(s.times.begin(), s.times.end(), time) - s.times.begin());
            // Outside the keys the first or last value is held. From the last key on, this branch
            // must return, since key k + 1 below would not exist.
            if (k == 0 || last == 0 || time >= s.times[last])
            {
                const float* v = s.Value(k == 0 ? 0 : last, 1);
                std::copy(v, v + s.components, out);
                return;
            }
            --k;
            const float dt = s.times[k + 1] - s.times[k];
            const float u = dt > 0 ? (time - s.times[k]) / dt : 0.0f;
            const float* a = s.Value(k, 1);
            const float* b = s.Value(k + 1, 1);
            if (s.interpolation == "STEP")
                std::copy(a, a + s.components, out);
            else if (s.interpolation == "CUBICSPLINE")
            {
                // Hermite interpolation. The tangents are per second, hence the factor dt. At u =
                // 0.5 both values weigh 0.5 and the tangents 0.125 * dt and -0.125 * dt.
                const float* outTangent = s.Value(k, 2);
                const float* inTangent = s.Value(k + 1, 0);
                const float u2 = u * u, u3 = u2 * u;
                for (int i = 0; i < s.components; ++i)
                    out[i] = (2 * u3 - 3 * u2 + 1) * a[i] + (u3 - 2 * u2 + u) * dt * outTangent[i] +
                             (-2 * u3 + 3 * u2) * b[i] + (u3 - u2) * dt * inTangent[i];
                // Blending component by component does not keep a quaternion at unit length.
                if (isRotation)
                    NormalizeQuaternion(out);
            }
            else if (isRotation)
                Slerp(a, b, u, out);
            else
                for (int i = 0; i < s.components; ++i)
                    out[i] = a[i] + (b[i] - a[i]) * u;
        }

        // Expects an empty sampler, as keys are appended. Runs once per channel, so a sampler
        // shared by two channels is charged to keyBudget twice.
        bool ReadSampler(const tinygltf::Model& model, const tinygltf::AnimationSampler& source, Path path,
                         size_t& keyBudget, Sampler& sampler, std::string& error)
        {
            GltfAccessor input, output;
            sampler.interpolation = source.interpolation.empty() ? "LINEAR" : source.interpolation;
            sampler.components = kPathComponents[path];
            if (sampler.interpolation != "LINEAR" && sampler.interpolation != "STEP" &&
                sampler.interpolation != "CUBICSPLINE")
            {
                error = "unknown interpolation '" + sampler.interpolation + "'";
                return false;
            }
            if (!input.Open(model, source.input, 1, error) || !output.Open(model, source.output, sampler.components, error))
                return false;
            const size_t perKey = sampler.interpolation == "CUBICSPLINE" ? 3 : 1;
            // A cubic spline stores three elements per key, so 10 times need 30 values.
            if (input.Count() == 0 || input.Count() > kMaxKeyframesPerChannel || output.Count() != input.Count() * perKey)
            {
                error = "an animation sampler has " + std::to_string(input.Count()) + " times and " +
                        std::to_string(output.Count()) + " values";
                return false;
            }
            // Compared before subtracting, as the unsigned budget would wrap. It is charged before
            // any key is copied, which bounds the memory used across all calls sharing the budget.
            if (input.Count() > keyBudget)
            {
                error = "the model's animations hold more than " + std::to_string(kMaxKeysPerModel) + " keys";
                return false;
            }
            keyBudget -= input.Count();
            for (size_t i = 0; i < input.Count(); ++i)
            {
                const float time = input.Float(i, 0);
                // A NaN or a step backwards would break the binary search in Sample. Equal times
                // are allowed.
                if (!std::isfinite(time) || (i > 0 && time < sampler.times.back()))
                {
                    error = "animation key times must be finite and ascending";
                    return false;
                }
                sampler.times.push_back(time);
            }
            for (size_t i = 0; i < output.Count(); ++i)
                for (int c = 0; c < sampler.components; ++c)
                    sampler.values.push_back(output.Float(i, c));
            if (!AreFiniteFloats(sampler.values.data(), sampler.values.size()))
            {
                error = "animation values must be finite";
                return false;
            }
            return true;
        }

        // Translation keys at 0 and 1 with rotation keys at 0 and 0.5 give keyframes at 0, 0.5 and
        // 1. A null entry in samplers means that the path is not animated.
        AnimationChannel BuildChannel(const tinygltf::Model& model, int node, const Sampler* samplers[PathCount])
        {
            std::vector<float> times;
            for (int p = 0; p < PathCount; ++p)
                if (samplers[p] != nullptr)
                    times.insert(times.end(), samplers[p]->times.begin(), samplers[p]->times.end());
            std::sort(times.begin(), times.end());
            // unique only drops equal neighbours, so the sort must come first. Times that differ
            // by the smallest amount stay separate keys.
            times.erase(std::unique(times.begin(), times.end()), times.end());

            AnimationChannel channel;
            channel.boneName = NodeName(model, node);
            Keyframe rest;
            NodeRestPose(model.nodes[size_t(node)], rest.position, rest.rotation, rest.scale);
            for (const float time : times)
            {
                // Starting from the rest pose leaves a path without a sampler at the node's own
                // value.
                Keyframe key = rest;
                key.time = time;
                float value[4];
                if (samplers[Translation] != nullptr)
                {
                    Sample(*samplers[Translation], time, false, value);
                    std::copy(value, value + 3, key.position);
                }
                if (samplers[Rotation] != nullptr)
                {
                    Sample(*samplers[Rotation], time, true, value);
                    std::copy(value, value + 4, key.rotation);
                }
                if (samplers[Scale] != nullptr)
                {
                    Sample(*samplers[Scale], time, false, value);
                    std::copy(value, value + 3, key.scale);
                }
                channel.keyframes.push_back(key);
            }
            return channel;
        }
    }

    // Channels are appended to clip one at a time, so after a false result it may already hold
    // some of them.
    bool ConvertAnimation(const tinygltf::Model& model, const tinygltf::Animation& animation, AnimationRecord& clip,
                          size_t& keyBudget, std::string& error)
    {
        // Samplers per target node, in the order the nodes first appear.
        std::vector<int> nodeOrder;
        std::map<int, std::vector<Sampler>> samplersOfNode;
        std::map<int, std::vector<Path>> pathsOfNode;
        for (const tinygltf::AnimationChannel& source : animation.channels)
        {
            Path path;
            if (source.target_path == "translation")
                path = Translation;
            else if (source.target_path == "rotation")
                path = Rotation;
            else if (source.target_path == "scale")
                path = Scale;
            else
                continue;  // morph weights have no place in the clip
            if (source.target_node < 0 || size_t(source.target_node) >= model.nodes.size() || source.sampler < 0 ||
                size_t(source.sampler) >= animation.samplers.size())
            {
                error = "an animation channel has a bad target or sampler";
                return false;
            }
            Sampler sampler;
            if (!ReadSampler(model, animation.samplers[size_t(source.sampler)], path, keyBudget, sampler, error))
            {
                error = "node '" + NodeName(model, source.target_node) + "': " + error;
                return false;
            }
            // Must be tested before the insertion below, which creates the entry; otherwise the
            // node would never enter nodeOrder.
            if (samplersOfNode.count(source.target_node) == 0)
                nodeOrder.push_back(source.target_node);
            samplersOfNode[source.target_node].push_back(std::move(sampler));
            // Both vectors grow together, so the same index gives a sampler and its path.
            pathsOfNode[source.target_node].push_back(path);
        }
        for (const int node : nodeOrder)
        {
            const Sampler* samplers[PathCount] = {nullptr, nullptr, nullptr};
            // The pointers are taken only now that all samplers are stored, because a growing
            // vector would move them. If a node has two channels for one path, the later one is
            // used.
            for (size_t i = 0; i < pathsOfNode[node].size(); ++i)
                samplers[pathsOfNode[node][i]] = &samplersOfNode[node][i];
            clip.channels.push_back(BuildChannel(model, node, samplers));
            // Finite keys can still interpolate past the float range.
            for (const Keyframe& key : clip.channels.back().keyframes)
                if (!AreFiniteFloats(key.position, 3) || !AreFiniteFloats(key.rotation, 4) || !AreFiniteFloats(key.scale, 3))
                {
                    error = "node '" + NodeName(model, node) + "': an animated transform is not finite";
                    return false;
                }
        }
        return true;
    }
}
