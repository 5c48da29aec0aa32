#pragma once
// The shared physics settings ("settings.asset"): world gravity and the named physics layers.
// After deserialization the layers become the runtime table: the configured layers in file order
// followed by the reserved layer, each with its index, its group bit 1 << (index mod 32) and the
// mask of the layers it collides with. Every runtime mask holds the reserved layer's bit.

#include "KEngine/Math/Vector.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"

struct PhysicsLayer
{
    ke::string name;
    // Names of the layers this one collides with; "all" means every layer.
    ke::vector<ke::string> collideWith;
    // Names of the layers this one does not collide with; when not empty, collideWith is ignored.
    ke::vector<ke::string> doNotCollideWith;
    // Bodies of a static layer are tested only against bodies of non-static layers.
    bool isStatic = false;
    int group = 0;
    int mask = 0;
    int index = 0;

    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }
};

enum class PhysicsInterpolationMode : int32_t
{
    None = 0,
    Interpolation = 1,
    Extrapolation = 2,
};

template <>
ReflectedTypeBase* GetReflectedType<PhysicsInterpolationMode>();

class PhysicsSettings : public Object, public IOnAfterDeserializeCallback
{
    KE_REFLECTED_OBJECT()

    ke::Vector3 gravity{0.0f, -9.8f, 0.0f};
    ke::vector<PhysicsLayer> runtimeLayers;
    int maxPhysicsStepsPerFrame = -1;  // stored only
    PhysicsInterpolationMode interpolationMode = PhysicsInterpolationMode::Interpolation;  // stored only
    ke::vector<PhysicsLayer> layers;
    // Every runtime layer by name, and the empty name for the first runtime layer.
    ke::unordered_map<ke::string, PhysicsLayer> layersMap;

    // Builds the runtime layers from `layers`.
    void OnAfterDeserializeCallback() override;

    // 0 with a warning for an unknown name; 0 silently for the empty name.
    int GetLayerIndex(ke::string_view layerName) const;
    // Both 0 with a warning for an unknown name.
    void GetGroupAndMask(const ke::string& groupName, int& group, int& mask) const;
    // Whether the index names a runtime layer; warns "unknown layer index" when not.
    bool IsValidLayerIndex(int layerIndex) const;
};
