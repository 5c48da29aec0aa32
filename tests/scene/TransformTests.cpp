// Transforms: parent transforms, lazy world matrices, subtree staleness, world-space setters and
// interpolation between fixed steps.
#include "SceneTestSupport.h"

#include <cmath>
#include "KEngine/Transform.h"

namespace
{
    using ke::Matrix4;
    using ke::Quaternion;
    using ke::Vector3;

    // The tolerance is absolute and inclusive. A NaN on either side makes the comparison false, so
    // broken math fails the check instead of slipping through.
    bool Near(float a, float b, float epsilon = 1e-4f)
    {
        return std::fabs(a - b) <= epsilon;
    }

    bool Near(const Vector3& a, const Vector3& b, float epsilon = 1e-4f)
    {
        return Near(a.x, b.x, epsilon) && Near(a.y, b.y, epsilon) && Near(a.z, b.z, epsilon);
    }

    // Compares all 16 elements one by one and stops at the first that differs by more than
    // epsilon.
    bool Near(const Matrix4& a, const Matrix4& b, float epsilon = 1e-4f)
    {
        for (int i = 0; i < 16; ++i)
        {
            if (!Near(a(i), b(i), epsilon))
                return false;
        }
        return true;
    }

    // Same rotation (q and -q are one rotation).
    bool SameRotation(const Quaternion& a, const Quaternion& b)
    {
        // For unit quaternions the dot product is the cosine of half the angle between them, and
        // its absolute value folds q and -q together. With the default epsilon, rotations up to
        // about 1.6 degrees apart still count as the same. Inputs that are not of unit length
        // break this test.
        const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        return Near(std::fabs(dot), 1.0f);
    }

    // Takes degrees and converts them to radians for the quaternion, so AboutY(90) is a quarter
    // turn about +Y.
    Quaternion AboutY(float degrees)
    {
        return Quaternion::FromAngleAxis(degrees * 0.017453292f, Vector3(0, 1, 0));
    }

    // Pairs a game object with its transform. Without one, the transform pointer stays empty while
    // the object can still be a link in the hierarchy.
    struct Node
    {
        tinystl::shared_ptr<GameObject> go = MakeObject();
        tinystl::shared_ptr<Transform> transform;

        explicit Node(bool withTransform = true)
        {
            if (withTransform)
            {
                transform = tinystl::make_shared<Transform>();
                go->AddComponent(transform);
            }
        }
        void Under(const Node& parent) { go->SetParent(parent.go); }
    };
}

TEST_CASE("A transform without a parent transform: world equals local, setters set local values")
{
    Node node;
    // A new transform starts out stale and teleported, so its first matrix read has to compute the
    // world matrix.
    CHECK(node.transform->isWorldMatrixDirty == 1);
    CHECK(node.transform->HasTeleportedFlag());
    CHECK(node.transform->GetMatrix() == Matrix4::Identity());
    node.transform->SetPosition(Vector3(1, 2, 3));
    CHECK(node.transform->isWorldMatrixDirty == 0);
    // Column 3 holds the translation, with 1 as its fourth element.
    CHECK(node.transform->GetLocalMatrix().GetColumn(3) == ke::Vector4(1, 2, 3, 1));
    node.transform->SetRotation(AboutY(90));
    CHECK(SameRotation(Transform::RotationOf(node.transform->GetLocalMatrix()), AboutY(90)));
    CHECK(node.transform->GetMatrix() == node.transform->GetLocalMatrix());

    Transform detached;  // no game object at all
    detached.SetLocalPosition(Vector3(4, 5, 6));
    CHECK(detached.GetPosition() == Vector3(4, 5, 6));
    CHECK_FALSE(detached.GetParentTransform());
}

TEST_CASE("Parent transforms skip ancestors without one, and staleness reaches through them")
{
    Node grandparent;
    // This middle object has no transform. The child must look past it and find the grandparent's.
    Node parent(false);
    Node child;
    parent.Under(grandparent);
    child.Under(parent);
    CHECK(child.transform->GetParentTransform() == grandparent.transform);

    grandparent.transform->SetPosition(Vector3(10, 0, 0));
    child.transform->SetLocalPosition(Vector3(1, 0, 0));
    CHECK(child.transform->isWorldMatrixDirty == 1);
    // Reading the position resolves the stale matrix: 10 from the grandparent plus 1 local gives
    // 11, and the flag drops to 0.
    CHECK(child.transform->GetPosition() == Vector3(11, 0, 0));
    CHECK(child.transform->isWorldMatrixDirty == 0);

    grandparent.transform->SetLocalPosition(Vector3(20, 0, 0));
    // The mark has to travel through the object without a transform. If it stopped there, the
    // child would go on returning the cached 11 instead of 21.
    CHECK(child.transform->isWorldMatrixDirty == 1);
    CHECK(child.transform->GetPosition() == Vector3(21, 0, 0));
}

TEST_CASE("A new parent moves the world placement of the object and of everything below it")
{
    // The object in the middle has no transform here either, so moving it to another parent has to
    // reach the leaf below it.
    Node first, second, child(false), leaf;
    first.transform->SetPosition(Vector3(1, 0, 0));
    second.transform->SetPosition(Vector3(10, 0, 0));
    child.Under(first);
    leaf.Under(child);
    leaf.transform->SetLocalPosition(Vector3(0, 2, 0));
    CHECK(leaf.transform->GetPosition() == Vector3(1, 2, 0));

    // Only the world placement changes; the leaf's local (0, 2, 0) is kept. Under second that
    // gives (10, 2, 0), and with no parent at all it gives (0, 2, 0).
    child.Under(second);
    CHECK(leaf.transform->GetPosition() == Vector3(10, 2, 0));
    leaf.go->SetParent(tinystl::shared_ptr<GameObject>());
    CHECK(leaf.transform->GetPosition() == Vector3(0, 2, 0));
}

TEST_CASE("Subtree marking stops at transforms that are stale already")
{
    Node root, middle, leaf;
    middle.Under(root);
    leaf.Under(middle);
    // Reading the leaf needs its ancestors' world matrices, so the middle transform is brought up
    // to date as well.
    leaf.transform->GetMatrix();
    CHECK(middle.transform->isWorldMatrixDirty == 0);
    CHECK(leaf.transform->isWorldMatrixDirty == 0);

    // A stale middle hides its subtree: the leaf is not marked again.
    middle.transform->isWorldMatrixDirty = 1;
    // Marking relies on the rule that everything below a stale transform is already stale. The
    // flag set by hand breaks that rule on purpose: the leaf staying at 0 shows that the walk
    // stopped at middle.
    root.transform->SetLocalPosition(Vector3(1, 0, 0));
    CHECK(leaf.transform->isWorldMatrixDirty == 0);

    // Reading middle clears its flag, so the next change at the root passes through it and marks
    // the leaf too.
    middle.transform->GetMatrix();
    root.transform->SetLocalPosition(Vector3(2, 0, 0));
    CHECK(middle.transform->isWorldMatrixDirty == 1);
    CHECK(leaf.transform->isWorldMatrixDirty == 1);
}

TEST_CASE("World-space setters under a rotated, scaled and moved parent")
{
    Node parent, child;
    child.Under(parent);
    parent.transform->SetLocalMatrix(Matrix4::Transform(Vector3(5, 0, 0), AboutY(90).ToMatrix(), Vector3(2, 2, 2)));
    CHECK(Near(parent.transform->GetScale(), Vector3(2, 2, 2)));

    // The offset from the parent is (0, 0, -4). The parent's quarter turn maps local +X to world
    // -Z and its scale doubles lengths, so the local position must be (2, 0, 0).
    child.transform->SetPosition(Vector3(5, 0, -4));
    CHECK(Near(child.transform->GetPosition(), Vector3(5, 0, -4)));
    CHECK(Near(Vector3(child.transform->GetLocalMatrix().GetColumn(3).xyz()), Vector3(2, 0, 0)));

    child.transform->SetRotation(AboutY(30));
    CHECK(SameRotation(child.transform->GetRotation(), AboutY(30)));
    // The local rotation has to cancel the parent's turn: 30 - 90 = -60 degrees.
    CHECK(SameRotation(Transform::RotationOf(child.transform->GetLocalMatrix()), AboutY(-60)));

    child.transform->SetEulerAngles(Vector3(0, 0.5f, 0));
    CHECK(Near(child.transform->GetEulerAngles(), Vector3(0, 0.5f, 0)));

    // SetMatrix keeps the given world matrix exactly.
    const Matrix4 world = Matrix4::Transform(Vector3(0.1f, 0.2f, 0.3f), AboutY(17).ToMatrix(), Vector3(0.7f, 0.7f, 0.7f));
    child.transform->SetMatrix(world);
    CHECK(child.transform->isWorldMatrixDirty == 0);
    // Exact equality holds because the given matrix is kept as the world matrix. Rebuilding it
    // from the parent and the derived local matrix brings rounding, so the next check allows a
    // tolerance.
    CHECK(child.transform->GetMatrix() == world);
    CHECK(Near(parent.transform->GetMatrix() * child.transform->GetLocalMatrix(), world));
    // The right vector is compared with the raw first column, so it carries the scale of 0.7 and
    // is not of unit length.
    CHECK(Near(child.transform->GetRight(), Vector3(world.GetColumn(0).xyz())));
}

TEST_CASE("Scale: SetScale keeps rotation and position, SetLocalRotation keeps the matrix scale")
{
    struct Row
    {
        Vector3 scaleSet;
    };
    // The rows cover an uneven scale, one collapsed axis and a fully collapsed matrix.
    for (const Row& row : {Row{Vector3(2, 3, 4)}, Row{Vector3(0, 1, 1)}, Row{Vector3(0, 0, 0)}})
    {
        INFO(row.scaleSet.x << " " << row.scaleSet.y << " " << row.scaleSet.z);
        Node node;
        node.transform->SetLocalPosition(Vector3(1, 2, 3));
        node.transform->SetLocalRotation(AboutY(40));
        node.transform->SetScale(row.scaleSet);
        // GetScale returns exactly what was set, while the scale measured from the matrix columns
        // is only close to it.
        CHECK(node.transform->GetScale() == row.scaleSet);
        CHECK(node.transform->GetPosition() == Vector3(1, 2, 3));
        CHECK(Near(node.transform->GetLocalMatrix().ScaleVector3D(), row.scaleSet));
        // A zero axis still yields a finite rotation, so a later scale brings the rotation back.
        node.transform->SetScale(Vector3(1, 1, 1));
        const Quaternion q = node.transform->GetRotation();
        // The sum is finite only if no component is NaN or infinite, so one check covers all four.
        CHECK(std::isfinite(q.x + q.y + q.z + q.w));
        // Once the X axis has been scaled to zero its direction is lost, so those rows ask only
        // for a finite rotation, not for the original 40 degrees.
        if (row.scaleSet.x != 0.0f)
            CHECK(SameRotation(q, AboutY(40)));
    }

    Node node;
    node.transform->SetLocalMatrix(Matrix4::Transform(Vector3(0, 0, 0), Matrix4::ToRotationMatrix(Matrix4::Identity()), Vector3(3, 3, 3)));
    node.transform->SetScale(Vector3(5, 5, 5));
    // Writing to the matrix directly shrinks the X column from 5 to 2.5 and leaves the remembered
    // scale at 5. The two now disagree, which shows which one each method uses.
    node.transform->localMatrix.GetColumn(0) = node.transform->localMatrix.GetColumn(0) * 0.5f;  // a scale not made by SetScale
    node.transform->SetLocalRotation(AboutY(10));
    CHECK(node.transform->GetScale() == Vector3(5, 5, 5));
    // SetLocalRotation measured the columns and kept 2.5, although GetScale still reports 5.
    // Rebuilding from the remembered scale would have given 5 on X.
    CHECK(Near(node.transform->GetLocalMatrix().ScaleVector3D(), Vector3(2.5f, 5, 5)));
}

TEST_CASE("Interpolation between fixed updates")
{
    Node node;
    node.transform->SetPosition(Vector3(1, 0, 0));
    // Until the first fixed update the transform counts as teleported.
    CHECK(node.transform->GetInterpolatedRenderMatrix(0.5f) == node.transform->GetMatrix());

    // The fixed update stores the current world matrix as the previous one and clears the
    // teleported flag. From here on, blending starts at position 1, scale 1 and no rotation.
    node.transform->Update();
    CHECK_FALSE(node.transform->HasTeleportedFlag());
    node.transform->SetLocalMatrix(Matrix4::Transform(Vector3(3, 0, 0), AboutY(90).ToMatrix(), Vector3(3, 3, 3)));

    // Halfway between the two states: position (1 + 3) / 2 = 2, scale (1 + 3) / 2 = 2, and
    // rotation 90 / 2 = 45 degrees.
    const Matrix4 half = node.transform->GetInterpolatedRenderMatrix(0.5f);
    CHECK(Near(half.GetColumn(3).xyz(), Vector3(2, 0, 0)));
    CHECK(Near(half.ScaleVector3D(), Vector3(2, 2, 2)));
    CHECK(SameRotation(Transform::RotationOf(half), AboutY(45)));

    // Beyond 1: position and scale stop at the current values, rotation extrapolates.
    const Matrix4 beyond = node.transform->GetInterpolatedRenderMatrix(1.5f);
    CHECK(Near(beyond.GetColumn(3).xyz(), Vector3(3, 0, 0)));
    CHECK(Near(beyond.ScaleVector3D(), Vector3(3, 3, 3)));
    // The rotation is not clamped: 1.5 * 90 = 135 degrees.
    CHECK(SameRotation(Transform::RotationOf(beyond), AboutY(135)));
    // A negative factor stops the position at the previous value, 1.
    CHECK(Near(node.transform->GetInterpolatedRenderMatrix(-1.0f).GetColumn(3).xyz(), Vector3(1, 0, 0)));

    // With the flag set, the stored previous matrix is ignored, so an object that jumps is not
    // drawn somewhere between its old and new place.
    node.transform->SetTeleportedFlag();
    CHECK(node.transform->GetInterpolatedRenderMatrix(0.5f) == node.transform->GetMatrix());
}

TEST_CASE("Transforms take part in fixed updates, also in scenes opened for editing")
{
    for (const bool editMode : {false, true})
    {
        auto scene = MakeInitedScene(editMode);
        Node node;
        scene->AddGameObject(node.go);
        node.transform->SetPosition(Vector3(7, 0, 0));
        // One scene step must reach the transform in both modes. The cleared flag and the captured
        // previous matrix are the evidence that its update ran.
        scene->Update();
        CHECK_FALSE(node.transform->HasTeleportedFlag());
        CHECK(node.transform->prevWorldMatrix.GetColumn(3).xyz() == Vector3(7, 0, 0));
        CHECK(node.go->transform() == node.transform);
        CHECK(node.transform->GetUpdateOrder() == -200);
    }
}
