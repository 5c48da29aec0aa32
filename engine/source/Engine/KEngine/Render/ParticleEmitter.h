#pragma once
// A set of camera-facing particles owned and simulated by one component. The emitter runs in the
// fixed update (edit mode too) on the engine clock: it emits at a rate, in a burst at its first
// enable or pre-warmed, from a point or a rectangle of its game object, and moves, sizes, tints,
// fades and spins its particles with curves over their life. While enabled it is listed in its
// scene's ParticleSystem, which draws it; the emitter itself draws nothing.
//
// Normal emission spawns at most maxSpawnedPerUpdate particles per update (the rest of a backlog
// is dropped); pre-warming is capped at maxPreWarmParticles with a warning.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Color.h"
#include "KEngine/Component.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Reflect.h"
#include "KEngine/Render/ParticleCurves.h"
#include "KEngine/Types/Vector.h"

class Material;

// Stored as its unsigned value; Count is the number of choices.
enum class ParticleEmitterSourceType : uint32_t
{
    Point = 0,
    Rectangle = 1,
    Count = 2,
};

template <>
ReflectedTypeBase* GetReflectedType<ParticleEmitterSourceType>();

class ParticleEmitter : public Component
{
    KE_REFLECTED_OBJECT()

public:
    // World space. `size` is the half-extent of the square; `lifetime` is the age in seconds;
    // `particleIndex` is the spawn counter at birth (first particle 1) and seeds the spin.
    struct Particle
    {
        ke::Vector3 position{0.0f, 0.0f, 0.0f};
        float rotation = 0.0f;
        ke::Vector3 velocity{0.0f, 0.0f, 0.0f};
        Color color{0.0f, 0.0f, 0.0f, 0.0f};
        float size = 0.0f;
        float lifetime = 0.0f;
        int32_t particleIndex = 0;
    };

    static constexpr int32_t maxSpawnedPerUpdate = 1000;
    static constexpr int32_t maxPreWarmParticles = 100000;

    bool preWarmUp = false;
    ParticleEmitterSourceType sourceType = ParticleEmitterSourceType::Point;
    // Rectangle width along local X and depth along local Z; particles are born within half of each.
    float sourceSizeA = 0.0f;
    float sourceSizeB = 0.0f;
    float lifetime = 1.0f;
    RandomDistributionVector3 initialVelocity;
    Color initialColor{1.0f, 1.0f, 1.0f, 1.0f};
    // A fraction counts as one more particle.
    float initialBurst = 0.0f;
    float emissionPerSecond = 100.0f;
    float initialSize = 1.0f;
    tinystl::shared_ptr<Material> material;
    FloatCurve sizeMultiplierOverLifetime{1.0f, 1.0f};
    FloatCurve speedMultiplierOverLifetime{1.0f, 1.0f};
    FloatCurve rotationSpeedOverLifetimeMin{0.0f, 0.0f};
    FloatCurve rotationSpeedOverLifetimeMax{0.0f, 0.0f};
    FloatCurve alphaMultiplierOverLifetime{1.0f, 1.0f};
    FloatCurve velocityYOverLifeTime{0.0f, 0.0f};
    bool randomizeRotationSpeedDir = true;
    ColorCurve tintOverLifetime;
    float inheritEmitterVelocity = 0.0f;
    bool subdivideParticleQuad = false;

    // Run-time state, not reflected.
    ke::vector<Particle> particles;
    ke::Vector3 prevPos{0.0f, 0.0f, 0.0f};
    ke::Vector3 emitterVelocitySmoothed{0.0f, 0.0f, 0.0f};
    // 0 while the emitter has not started.
    float lastEmittedParticleTime = 0.0f;
    int32_t totalParticlesSpawnedCount = 0;
    int32_t randomSeed = 0;

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDrawGizmos() override;

    // Disables, forgets the particles and the emission clock, and enables again.
    void Reset();
    Particle& SpawnParticle();
    void UpdateParticle(Particle& particle, float dt) const;
    // Bounds in the emitter's local space: of the live particles, and of where particles can reach.
    AABB ComputeCurrentLocalAABB() const;
    AABB ComputeMaximumLocalAABB() const;
    int32_t GetTotalParticlesSpawnedCount() const { return totalParticlesSpawnedCount; }

private:
    ke::Matrix4 WorldMatrix() const;
    float SpinSpeed(const Particle& particle, float t) const;
};

// Restarts the emitters on its game object and on its direct children.
class ParticleEmitterRoot : public Component
{
    KE_REFLECTED_OBJECT()

public:
    void Reset();
};
