#pragma once
// Keeps its game object at `offset` from the object tagged `targetTag`, trailing it with two lags:
// `lerpT` per second for the free position, `collisionLerpT` per second for the final move, which
// stops in front of "staticGeom" geometry between the target and the camera. Only the position
// moves; the rotation is the scene's. During the first half second after enabling it sits exactly
// at target + offset.

#include "KEngine/Component.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/String.h"

class TopDownCameraRig : public Component
{
    KE_REFLECTED_OBJECT()

public:
    float lerpT = 1.0f;
    float collisionLerpT = 10.0f;
    bool sphereCast = true;
    ke::Vector3 offset{0.0f, 0.0f, 0.0f};
    ke::string targetTag;
    ke::Vector3 currentPosWithoutCollision{0.0f, 0.0f, 0.0f};
    float startTime = -1.0f;

    void Update() override;
    void OnEnable() override;

private:
    // Where the camera should go from the free position: in front of the first static geometry
    // met on the way from the target's depth to the camera's.
    ke::Vector3 GoalInFrontOfGeometry(const ke::Vector3& targetPosition) const;
};
