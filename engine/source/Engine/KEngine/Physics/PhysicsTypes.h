#pragma once
// Small value types shared by the physics world and its bodies.

#include <stdint.h>
#include "KEngine/Reflect.h"

// A body of one world: slot index in the low 16 bits, the slot's generation in the high 16, so an
// id of a removed body never names a later one. All bits set: no body.
using PhysicsBodyId = uint32_t;
constexpr PhysicsBodyId kInvalidBodyId = 0xFFFFFFFFu;

// Degrees of freedom a body may move in. The values are stored in scene files.
enum class AllowedDOFs : uint8_t
{
    None = 0,
    TranslationX = 1,
    TranslationY = 2,
    TranslationZ = 4,
    RotationX = 8,
    RotationY = 16,
    RotationZ = 32,
    Plane2D = 35,
    All = 63,
};

inline bool HasDOF(AllowedDOFs dofs, AllowedDOFs dof)
{
    return (uint8_t(dofs) & uint8_t(dof)) != 0;
}

template <>
ReflectedTypeBase* GetReflectedType<AllowedDOFs>();

// One touching sub-shape pair: (body, sub-shape index) twice, the smaller body id first.
struct SubShapeContact
{
    PhysicsBodyId body1 = kInvalidBodyId;
    PhysicsBodyId body2 = kInvalidBodyId;
    int subShape1 = 0;
    int subShape2 = 0;

    bool operator==(const SubShapeContact& o) const
    {
        return body1 == o.body1 && body2 == o.body2 && subShape1 == o.subShape1 && subShape2 == o.subShape2;
    }
    bool operator<(const SubShapeContact& o) const;
};
