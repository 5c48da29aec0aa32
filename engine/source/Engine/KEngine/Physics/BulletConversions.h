#pragma once
// Conversions between the engine's math types and Bullet's, for the physics sources only.

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Math/Vector.h"

inline btVector3 ToBullet(const ke::Vector3& v)
{
    return btVector3(v.x, v.y, v.z);
}

inline ke::Vector3 FromBullet(const btVector3& v)
{
    return ke::Vector3(v.x(), v.y(), v.z());
}

inline btQuaternion ToBullet(const ke::Quaternion& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}

inline ke::Quaternion FromBullet(const btQuaternion& q)
{
    return ke::Quaternion(q.x(), q.y(), q.z(), q.w());
}
