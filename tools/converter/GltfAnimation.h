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

    bool ConvertAnimation(const tinygltf::Model& model, const tinygltf::Animation& animation, AnimationRecord& clip,
                          std::string& error);
}
