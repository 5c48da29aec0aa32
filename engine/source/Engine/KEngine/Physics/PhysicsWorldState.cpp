// World state files: u32 magic "KPWS", u8 version, gravity (3 floats), u32 body count, then per
// body its id (u32), origin (3 floats), rotation (4 floats, x y z w), linear and angular velocity
// (3 floats each) and activation state (i32). Bodies are listed in slot order.
#include "KEngine/Physics/PhysicsWorld.h"

#include <math.h>
#include <stdio.h>
#include <btBulletDynamicsCommon.h>
#include "KEngine/BinaryBuffer.h"
#include "KEngine/Logging.h"
#include "KEngine/Physics/RigidBody.h"
#include "native_file/NativeFiles.h"
#include "KEngine/StringConversions.h"

namespace
{
    // Written in the machine's byte order; on a little-endian machine the bytes come out as 4B 50
    // 57 53, the text "KPWS".
    constexpr uint32_t kStateMagic = 0x5357504Bu;  // "KPWS"
    constexpr uint8_t kStateVersion = 1;

    // One body's record, written and read as raw memory, so the order and width of the fields are
    // the file format. Every field is made of 4-byte values, which leaves no padding: 4 + 12 + 16
    // + 12 + 12 + 4 = 60 bytes. Changing a field calls for a new kStateVersion, or old files would
    // be misread.
    struct BodyState
    {
        uint32_t id;
        float origin[3];
        float rotation[4];
        float linearVelocity[3];
        float angularVelocity[3];
        int32_t activationState;
    };

    // Copies the object's bytes as they lie in memory, so T must be plain data without pointers or
    // padding. An array binds by reference with its full size: float[3] writes 12 bytes.
    template <typename T>
    void WriteValue(BinaryBuffer& buffer, const T& value)
    {
        buffer.Write(reinterpret_cast<const uint8_t*>(&value), sizeof(T));
    }

    // Copies by component because btVector3 carries a fourth, unused scalar that must stay out of
    // the file.
    void Store(const btVector3& v, float* out)
    {
        out[0] = v.x();
        out[1] = v.y();
        out[2] = v.z();
    }

    btVector3 Load3(const float* in)
    {
        return btVector3(in[0], in[1], in[2]);
    }

    // False for a NaN or an infinity; true when count is 0.
    bool AllFinite(const float* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (!isfinite(values[i]))
                return false;
        }
        return true;
    }

    // Whether a body can take the state: finite values, a rotation that can be normalised and one
    // of Bullet's activation states.
    bool IsUsable(const BodyState& state)
    {
        // The squared length must exceed 1e-6, a length of about 0.001: (0, 0, 0, 1) gives 1 and
        // passes, while (0, 0, 0, 0) would make normalized() divide by zero. The activation states
        // run from 1 to 5.
        const float* r = state.rotation;
        return AllFinite(state.origin, 3) && AllFinite(state.rotation, 4) && AllFinite(state.linearVelocity, 3) &&
               AllFinite(state.angularVelocity, 3) && r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3] > 1e-6f &&
               state.activationState >= ACTIVE_TAG && state.activationState <= DISABLE_SIMULATION;
    }
}

bool PhysicsWorld::DumpWorldState(const ke::string_view& filename) const
{
    const ke::string path = ke::string_conversions::ToKeString(filename);
    if (!dynamicsWorld)
    {
        Log(LogLevel::Error, "Failed to dump world state to '%s': the world is not live", path.c_str());
        return false;
    }
    BinaryBuffer buffer;
    WriteValue(buffer, kStateMagic);
    WriteValue(buffer, kStateVersion);
    float gravity[3];
    Store(dynamicsWorld->getGravity(), gravity);
    WriteValue(buffer, gravity);
    // Narrowed to 4 bytes because the loader reads a uint32_t, whatever the width of size_t. It
    // has to equal the number of occupied slots, since the loop below writes one record for each
    // of them.
    WriteValue(buffer, uint32_t(bodyCount));
    for (size_t index = 0; index < slots.size(); ++index)
    {
        const btRigidBody* body = slots[index].body;
        if (!body)
            continue;
        BodyState state;
        // Rebuilds the PhysicsBodyId that GetBody resolves on load: generation in the high 16
        // bits, slot index in the low 16, which kMaxBodies keeps in range. Generation 3 in slot 5
        // gives 0x00030005.
        state.id = (uint32_t(slots[index].generation) << 16) | uint32_t(index);
        Store(body->getWorldTransform().getOrigin(), state.origin);
        const btQuaternion rotation = body->getWorldTransform().getRotation();
        state.rotation[0] = rotation.x();
        state.rotation[1] = rotation.y();
        state.rotation[2] = rotation.z();
        state.rotation[3] = rotation.w();
        Store(body->getLinearVelocity(), state.linearVelocity);
        Store(body->getAngularVelocity(), state.angularVelocity);
        state.activationState = body->getActivationState();
        WriteValue(buffer, state);
    }

    const ke::vector<uint8_t>& bytes = buffer.GetData();
    if (native_file::Replace(path.c_str(), bytes.data(), bytes.size()) != native_file::ReplaceStatus::Done)
    {
        Log(LogLevel::Error, "Failed to dump world state to '%s'", path.c_str());
        return false;
    }
    return true;
}

bool PhysicsWorld::LoadWorldState(const ke::string_view& filename)
{
    const ke::string path = ke::string_conversions::ToKeString(filename);
    ke::vector<uint8_t> bytes;
    if (!dynamicsWorld || native_file::ReadRegular(path.c_str(), bytes) != native_file::ReadStatus::Read)
    {
        Log(LogLevel::Error, "Failed to load world state from '%s': it cannot be read", path.c_str());
        return false;
    }
    BinaryBuffer buffer(static_cast<ke::vector<uint8_t>&&>(bytes));
    uint32_t magic = 0, count = 0;
    uint8_t version = 0;
    float gravity[3];
    // The checks short-circuit in file order, so gravity and count are read only once magic and
    // version match. Dividing the remaining size, rather than multiplying count by 60, cannot
    // overflow, and it bounds the allocation below: with 125 bytes left, a count of 2 passes and 3
    // is refused.
    if (!buffer.Read(magic) || !buffer.Read(version) || magic != kStateMagic || version != kStateVersion ||
        !buffer.Read(gravity) || !buffer.Read(count) || count > buffer.GetSizeToReadLeft() / sizeof(BodyState))
    {
        Log(LogLevel::Error, "Failed to load world state from '%s': not a world state of this version", path.c_str());
        return false;
    }
    if (!AllFinite(gravity, 3))
    {
        Log(LogLevel::Error, "Failed to load world state from '%s': its gravity is not finite", path.c_str());
        return false;
    }
    // First pass: every record is read and checked before the world is touched, so each early
    // return leaves it as it was.
    ke::vector<BodyState> states(count);
    for (BodyState& state : states)
    {
        // The result needs no test, as the count check has already ensured that enough bytes
        // remain.
        buffer.Read(state);
        if (!GetBody(state.id))
        {
            Log(LogLevel::Error, "Failed to load world state from '%s': body %u is not in this world", path.c_str(), state.id);
            return false;
        }
        if (!IsUsable(state))
        {
            Log(LogLevel::Error, "Failed to load world state from '%s': body %u has an invalid state", path.c_str(), state.id);
            return false;
        }
    }

    // Second pass: nothing from here on can reject the file. Gravity factors and damping are not
    // stored, so bodies keep their current ones.
    SetGravity(ke::Vector3(gravity[0], gravity[1], gravity[2]));
    for (const BodyState& state : states)
    {
        btRigidBody* body = GetBody(state.id);
        const btQuaternion rotation(state.rotation[0], state.rotation[1], state.rotation[2], state.rotation[3]);
        const btTransform pose(rotation.normalized(), Load3(state.origin));
        body->setWorldTransform(pose);
        // Bullet derives motion-state poses from the interpolation transform; left alone, it would
        // still hold the pose from before the load.
        body->setInterpolationWorldTransform(pose);
        body->setLinearVelocity(Load3(state.linearVelocity));
        body->setAngularVelocity(Load3(state.angularVelocity));
        // The plain setter ignores changes to a body in DISABLE_DEACTIVATION or
        // DISABLE_SIMULATION, so the state is forced.
        body->forceActivationState(state.activationState);
        // Refreshes the broad-phase bounds now, so that queries made before the next step find the
        // body at its new place.
        dynamicsWorld->updateSingleAabb(body);
        if (RigidBody* owner = static_cast<RigidBody*>(body->getUserPointer()))
            owner->OnBodyMoved();
    }
    return true;
}
