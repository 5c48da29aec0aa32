#pragma once
// Base of the components that describe a rigid body's shape. A collider has no behaviour of its
// own: the rigid body of its game object asks every collider for a shape when it is enabled, so
// changes to a collider (its enabled state included) reach the body only at the next enable.

#include <initializer_list>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/Math/Vector.h"

class btCollisionShape;

class Collider : public Component
{
    KE_REFLECTED_OBJECT()

    // Position of the shape in the body's local space, before the Transform's scale.
    ke::Vector3 center{0.0f, 0.0f, 0.0f};

    // A new or shared shape in the collider's own frame; empty when none can be made.
    virtual tinystl::shared_ptr<btCollisionShape> CreateShape() const = 0;

protected:
    // Whether `center` and the shape's sizes are finite and the sizes not negative; logs
    // "Failed to create <shapeName> shape ..." naming the game object when not.
    bool AreSizesUsable(const char* shapeName, std::initializer_list<float> sizes) const;
};
