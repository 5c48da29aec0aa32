#pragma once
// A collider made from a mesh asset: the mesh's shared triangle-mesh shape (static bodies), or with
// isConvex a convex hull of its vertices, built anew on every request.

#include "KEngine/Physics/Collider.h"

class Mesh;

class MeshCollider : public Collider
{
    KE_REFLECTED_OBJECT()

    tinystl::shared_ptr<Mesh> mesh;
    bool isConvex = false;

    tinystl::shared_ptr<btCollisionShape> CreateShape() const override;
};
