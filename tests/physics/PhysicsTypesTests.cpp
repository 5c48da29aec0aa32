// The reflected physics types as scene files and scripts see them.
#include "PhysicsTestSupport.h"

#include "KEngine/ReflectEnum.h"

namespace
{
    // Copies the names in the order of the type's field list, so the vector comparisons below fail
    // on a reordered field as well as on a missing, extra or renamed one.
    std::vector<std::string> FieldNames(const ReflectedTypeBase* type)
    {
        std::vector<std::string> names;
        for (const ReflectedField& field : type->fields)
            names.push_back(field.name.c_str());
        return names;
    }
}

TEST_CASE("Reflected physics types: stored keys, enum values, defaults")
{
    CHECK(FieldNames(RigidBody::TypeOf()) ==
          std::vector<std::string>{"mass", "isStatic", "isKinematic", "friction", "restitution", "centerOfMass", "layer",
                                   "linearDamping", "angularDamping", "activateOnCreation", "isTrigger", "allowedDOFs",
                                   "gravityFactor", "useLinearCastQuality"});
    CHECK(FieldNames(BoxCollider::TypeOf()) == std::vector<std::string>{"size", "center"});
    CHECK(FieldNames(MeshCollider::TypeOf()) == std::vector<std::string>{"mesh", "isConvex", "center"});
    CHECK(FieldNames(PhysicsSettings::TypeOf()) ==
          std::vector<std::string>{"layers", "gravity", "maxPhysicsStepsPerFrame", "interpolationMode"});
    CHECK(FieldNames(PhysicsLayer::TypeOf()) == std::vector<std::string>{"name", "isStatic", "collideWith", "doNotCollideWith"});

    // The cast to the enum base gives access to the entries and the stored size. It is unchecked,
    // so it relies on AllowedDOFs being reflected as an enum.
    const auto* dofs = static_cast<const ReflectedTypeEnumBase*>(GetReflectedType<AllowedDOFs>());
    std::vector<std::pair<std::string, uint64_t>> entries;
    // The string is built from data and size, so it does not depend on a terminating null in the
    // entry's name.
    for (const EnumEntry& entry : dofs->GetEnumEntries())
        entries.push_back({std::string(entry.name.data(), entry.name.size()), entry.value});
    // Each axis has a bit of its own and the named combinations are sums of them: Plane2D is 1 + 2
    // + 32 = 35, movement in X and Y with rotation about Z, and All is 1 + 2 + 4 + 8 + 16 + 32 =
    // 63.
    CHECK(entries == std::vector<std::pair<std::string, uint64_t>>{{"None", 0},        {"TranslationX", 1}, {"TranslationY", 2},
                                                                   {"TranslationZ", 4}, {"RotationX", 8},    {"RotationY", 16},
                                                                   {"RotationZ", 32},   {"Plane2D", 35},     {"All", 63}});
    CHECK(dofs->SizeOf() == 1);

    // The abstract collider cannot be made by type; the concrete ones can.
    CHECK_FALSE(Collider::TypeOf()->MakeShared());
    CHECK(CapsuleCollider::TypeOf()->MakeShared());

    // This body is never added to a scene, so the checks see its defaults, including the invalid
    // body id.
    const RigidBody body;
    CHECK(body.friction == 0.5f);
    CHECK(body.allowedDOFs == AllowedDOFs::All);
    CHECK_FALSE(body.isStatic);
    CHECK(body.pBody == kInvalidBodyId);
    CHECK(body.isRigidBody);
    CHECK(body.GetUpdateOrder() == 100);
    const OnTriggerEnterEvent trigger;
    CHECK_FALSE(trigger.bodyA);
    CHECK(std::string(OnTriggerEnterEvent::TypeOf()->GetName()) == "OnTriggerEnterEvent");
}
