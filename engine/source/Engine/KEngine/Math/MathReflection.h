#pragma once
// YAML forms and descriptions of the math types: vectors as sequences, a
// quaternion as the map x, y, z, w, a matrix as the map pos / euler (degrees) /
// scale when that rebuilds it within 1e-4, else sixteen floats, a colour as the
// map r, g, b, a. Readers leave the value untouched when the node does not have
// the expected shape.

#include "KEngine/Color.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"

template <> ReflectedTypeBase* GetReflectedType<ke::Vector2>();
template <> ReflectedTypeBase* GetReflectedType<ke::Vector3>();
template <> ReflectedTypeBase* GetReflectedType<ke::Vector4>();
template <> ReflectedTypeBase* GetReflectedType<ke::Vector2Int>();
template <> ReflectedTypeBase* GetReflectedType<ke::Vector3Int>();
template <> ReflectedTypeBase* GetReflectedType<ke::Quaternion>();
template <> ReflectedTypeBase* GetReflectedType<ke::Matrix4>();
template <> ReflectedTypeBase* GetReflectedType<Color>();

void SerializeVector2(SerializationContext& ctx, const ke::Vector2& value);
void DeserializeVector2(const SerializationContext& ctx, ke::Vector2& value);
void SerializeVector(SerializationContext& ctx, const ke::Vector3& value);
void DeserializeVector(const SerializationContext& ctx, ke::Vector3& value);
void SerializeVector4(SerializationContext& ctx, const ke::Vector4& value);
void DeserializeVector4(const SerializationContext& ctx, ke::Vector4& value);
void SerializeVector2Int(SerializationContext& ctx, const ke::Vector2Int& value);
void DeserializeVector2Int(const SerializationContext& ctx, ke::Vector2Int& value);
void SerializeVector3Int(SerializationContext& ctx, const ke::Vector3Int& value);
void DeserializeVector3Int(const SerializationContext& ctx, ke::Vector3Int& value);
void SerializeQuaternion(SerializationContext& ctx, const ke::Quaternion& value);
void DeserializeQuaternion(const SerializationContext& ctx, ke::Quaternion& value);
void SerializeMatrix4(SerializationContext& ctx, const ke::Matrix4& value);
void DeserializeMatrix4(const SerializationContext& ctx, ke::Matrix4& value);
void SerializeColor(SerializationContext& ctx, const Color& value);
void DeserializeColor(const SerializationContext& ctx, Color& value);
