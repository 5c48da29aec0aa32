#pragma once
// glTF animations into clips: one channel per animated node, keyed at the
// union of the key times of the node's translation, rotation and scale
// samplers; paths without a sampler hold the node's rest pose. LINEAR,
// STEP and CUBICSPLINE samplers are evaluated as glTF defines them.

#include "MeshAssetContent.h"

#include <tiny_gltf.h>

#include <string>

namespace kconvert
{
    constexpr size_t kMaxKeyframesPerChannel = 1u << 20;
    // Keys read over all clips of one model: channels may share one sampler,
    // so a small file could otherwise ask for any number of keyframes.
    constexpr size_t kMaxKeysPerModel = 1u << 23;

    // keyBudget: the keys the model's clips may still read; each sampler read takes its key count.
    bool ConvertAnimation(const tinygltf::Model& model, const tinygltf::Animation& animation, AnimationRecord& clip,
                          size_t& keyBudget, std::string& error);
}
