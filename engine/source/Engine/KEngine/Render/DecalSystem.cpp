/*
 * Counts the users of each parameters object and keeps its two textures packed in the atlases.
 * AddUsed and OnChanged just queue an object; the copying happens in OnBeforeRender, which has to
 * run before GetOffsetAndSize can return a usable rectangle. RemoveUsed frees rectangles
 * immediately when the count reaches 0. An entry's two indices are either both valid or both -1
 * once packing is done.
 */
#include "KEngine/Render/DecalSystem.h"

#include <algorithm>
#include "KEngine/AssetNameService.h"
#include "KEngine/Logging.h"

namespace
{
    // The asset name of a parameters object for messages.
    ke::string NameOf(const tinystl::shared_ptr<DecalParameters>& parameters)
    {
        const AssetNameService* names = AssetNameService::Get();
        const ke::string_view uid =
            names ? names->GetAssetUID(tinystl::static_pointer_cast<Object>(parameters)) : ke::string_view();
        // A string_view need not end in a null character, so the string is built from pointer and
        // size.
        return uid.empty() ? ke::string("(unnamed)") : ke::string(uid.data(), uid.size());
    }
}

static SystemRegistrator<DecalSystem, DecalSystemImpl> decalSystemRegistrator("DecalSystem");

ReflectedTypeBase* DecalSystem::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<DecalSystem>(staticType, "DecalSystem", [](ReflectedTypeBase*) {});
}

bool DecalSystemImpl::Init()
{
    OnBeforeRender();
    return true;
}

void DecalSystemImpl::Term()
{
    texturePackerAlbedo = TexturePacker();
    texturePackerPbr = TexturePacker();
}

void DecalSystemImpl::Queue(const tinystl::shared_ptr<DecalParameters>& parameters)
{
    // An object that is first used and then changed before the same draw is packed once.
    if (std::find(issuedNewDecals.begin(), issuedNewDecals.end(), parameters) == issuedNewDecals.end())
        issuedNewDecals.push_back(parameters);
}

void DecalSystemImpl::AddUsed(const tinystl::shared_ptr<DecalParameters>& parameters)
{
    if (!parameters)
        return;
    // Creates the entry with count 0 and both indices -1 when the object is new.
    RuntimeDecalInfo& info = decalInfos[parameters];
    // Only the step from 0 to 1 queues: three decals sharing one object give a count of 3 and one
    // packing.
    if (info.useCount++ == 0)
        Queue(parameters);
}

void DecalSystemImpl::RemoveUsed(const tinystl::shared_ptr<DecalParameters>& parameters)
{
    if (!parameters)
        return;
    // An object that is not in use is left alone: inserting it would count a user below zero.
    auto found = decalInfos.find(parameters);
    if (found == decalInfos.end())
        return;
    // Going from 2 to 1 keeps the rectangles; going from 1 to 0 frees them. The object may still
    // sit in issuedNewDecals, where OnBeforeRender passes over it.
    if (--found->second.useCount > 0)
        return;
    ReleaseRects(found->second);
    decalInfos.erase(found);
}

void DecalSystemImpl::ReleaseRects(RuntimeDecalInfo& info)
{
    // The indices can be -1 here, for an object not yet packed or one whose pbr copy found no
    // room.
    texturePackerAlbedo.RemoveTexture(info.albedoIndex);
    texturePackerPbr.RemoveTexture(info.pbrIndex);
    // Reset so that a second release cannot free a rectangle that has since gone to another
    // object.
    info.albedoIndex = -1;
    info.pbrIndex = -1;
}

void DecalSystemImpl::Pack(const tinystl::shared_ptr<DecalParameters>& parameters, RuntimeDecalInfo& info)
{
    const tinystl::shared_ptr<Texture>& albedo = parameters->textureAlbedo;
    const tinystl::shared_ptr<Texture>& pbr = parameters->texturePbr;
    // Relies on the caller having released the old rectangles, because this return leaves the
    // indices as they are. The object is not tried again until it changes or is released and used
    // anew.
    if (!albedo || !pbr)
    {
        Log(LogLevel::Warning, "DecalSystem: decal parameters '%s' lack their %s texture: their decals are not drawn",
            NameOf(parameters).c_str(), albedo ? "pbr" : "albedo");
        return;
    }
    // Both atlases take the same rectangle or none, so that they stay in step.
    info.albedoIndex = texturePackerAlbedo.AddTexture(albedo, Color(1.0f, 1.0f, 1.0f, 1.0f), ke::Vector2Int{0, 0});
    if (info.albedoIndex != -1)
    {
        const Color tint(1.0f, parameters->metalicMultiplier, parameters->roughnessMultiplier, 1.0f);
        // Passing the albedo size keeps the rectangles equal when the textures differ: a 256x256
        // pbr texture beside a 512x512 albedo is asked for at 512x512.
        info.pbrIndex = texturePackerPbr.AddTexture(pbr, tint, albedo->GetSize());
        // Gives back the albedo rectangle too, which sets albedoIndex to -1 and lets the check
        // below report a failure in either atlas.
        if (info.pbrIndex == -1)
            ReleaseRects(info);
    }
    if (info.albedoIndex == -1 && !fullAtlasReported)
    {
        Log(LogLevel::Warning, "DecalSystem: no room in the decal atlases for '%s' (%dx%d): it is not drawn",
            NameOf(parameters).c_str(), albedo->GetSize().x, albedo->GetSize().y);
        fullAtlasReported = true;
    }
}

void DecalSystemImpl::OnBeforeRender()
{
    for (const tinystl::shared_ptr<DecalParameters>& parameters : issuedNewDecals)
    {
        // An object released before it was packed needs no rectangles.
        auto found = decalInfos.find(parameters);
        if (found == decalInfos.end())
            continue;
        // Releasing first lets a changed object reuse its own space, and gives Pack indices of -1
        // to start from.
        ReleaseRects(found->second);
        Pack(parameters, found->second);
    }
    issuedNewDecals.clear();
}

ke::Vector4 DecalSystemImpl::GetOffsetAndSize(const tinystl::shared_ptr<DecalParameters>& parameters)
{
    auto found = decalInfos.find(parameters);
    // find instead of operator[], so that a query does not create an entry. pbrIndex is set last,
    // so a valid one means both copies exist, and it serves for the albedo packer because the
    // atlases share their indices.
    const int32_t index = found == decalInfos.end() ? -1 : found->second.pbrIndex;
    return texturePackerAlbedo.rectPacker.GetRectUVOffsetSize(index);
}

tinystl::shared_ptr<Texture> DecalSystemImpl::GetDecalsTextureAlbedo() { return texturePackerAlbedo.GetTexture(); }

tinystl::shared_ptr<Texture> DecalSystemImpl::GetDecalsTexturePbr() { return texturePackerPbr.GetTexture(); }

void DecalSystemImpl::OnChanged(DecalParameters* parameters)
{
    // The map is keyed by shared_ptr and the caller has a raw pointer, hence the scan; the
    // matching key also supplies the shared_ptr that the queue needs.
    for (const auto& entry : decalInfos)
    {
        if (entry.first.get() == parameters)
        {
            Queue(entry.first);
            return;
        }
    }
}
