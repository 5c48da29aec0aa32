#pragma once
// Shows the decal atlases and the combined particle materials of its scene as reflected fields,
// so that an editor can inspect them. Refreshed every fixed update, in edit mode too.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/Reflect.h"
#include "KEngine/Resources/Texture.h"
#include "KEngine/Types/Vector.h"

class Material;

class RenderDebugging : public Component
{
    KE_REFLECTED_OBJECT()

public:
    tinystl::shared_ptr<Texture> decalsAlbedo;
    tinystl::shared_ptr<Texture> decalsPbr;
    ke::vector<tinystl::shared_ptr<Material>> particlesCombinedMaterials;

    void Update() override;
};
