/*
 * Spawns, moves and retires the particles of an emitter, and estimates the space they fill.
 * OnEnable registers the emitter with its scene's ParticleSystem, emits the initial burst if it is
 * due and draws the spin seed; Update then emits by elapsed time and ages the list. SpawnParticle
 * creates particles and UpdateParticle moves them, both in world space, so emitted particles do
 * not follow the emitter. lastEmittedParticleTime ties the steps together: emission is settled up
 * to that time, and 0 means the burst is still due.
 */
#include "KEngine/Render/ParticleEmitter.h"

#include "KEngine/Dbg.h"
#include "KEngine/FunctionAttributes/FunctionAttributes.h"
#include "KEngine/GameObject.h"
#include "KEngine/KMath.h"
#include "KEngine/Logging.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Math/Murmur2A.h"
#include "KEngine/ReflectEnum.h"
#include "KEngine/ReflectedMethod.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/ParticleSystem.h"
#include "KEngine/Scene.h"
#include "KEngine/SimpleFieldAttributes.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"

template <>
ReflectedTypeBase* GetReflectedType<ParticleEmitterSourceType>()
{
    return GetEnumDescription<ParticleEmitterSourceType, false>("ParticleEmitterSourceType");
}

namespace
{
    constexpr float twoPi = 6.2831855f;

    ReflectedField& AddCurve(ReflectedTypeBase* t, const char* name, FloatCurve ParticleEmitter::*member)
    {
        ReflectedField& field = ReflectUtils::AddVar(t, name, member);
        field.AddAttribute<FloatCurveRangeAttribute>(FloatFieldRangeAttribute::Range(0.0f, 1.0f, true),
                                                     FloatFieldRangeAttribute::Unclamped());
        return field;
    }

    uint32_t XorShift(uint32_t h)
    {
        h ^= h << 17;
        h ^= h >> 13;
        h ^= h << 5;
        return h;
    }

    float UnitOf(uint32_t h) { return float(h & 0xFFFFu) / 65535.0f; }

    ParticleSystem* SystemOf(const ParticleEmitter& emitter)
    {
        const tinystl::shared_ptr<Scene> scene = emitter.GetScene();
        return scene ? static_cast<ParticleSystem*>(scene->GetSystem(ParticleSystem::TypeOf())) : nullptr;
    }

    // Restarts the emitter: the burst repeats and a new seed is drawn.
    void Restart(ParticleEmitter& emitter)
    {
        emitter.OnDisable();
        // Zero is what OnEnable tests for; with another value here the particles would be cleared
        // and no burst would follow.
        emitter.lastEmittedParticleTime = 0.0f;
        emitter.particles.clear();
        emitter.OnEnable();
    }
}

ReflectedTypeBase* ParticleEmitter::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ParticleEmitter>(staticType, "ParticleEmitter", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<ParticleEmitter, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, true);
        t->AddAttribute<ExecuteInEditModeAttribute>();
        ReflectUtils::AddVar(t, "preWarmUp", &ParticleEmitter::preWarmUp);
        ReflectUtils::AddVar(t, "sourceType", &ParticleEmitter::sourceType);
        ReflectUtils::AddVar(t, "sourceSizeA", &ParticleEmitter::sourceSizeA);
        ReflectUtils::AddVar(t, "sourceSizeB", &ParticleEmitter::sourceSizeB);
        ReflectUtils::AddVar(t, "lifetime", &ParticleEmitter::lifetime);
        ReflectUtils::AddVar(t, "initialVelocity", &ParticleEmitter::initialVelocity);
        ReflectUtils::AddVar(t, "initialColor", &ParticleEmitter::initialColor);
        ReflectUtils::AddVar(t, "initialBurst", &ParticleEmitter::initialBurst);
        ReflectUtils::AddVar(t, "emissionPerSecond", &ParticleEmitter::emissionPerSecond);
        ReflectUtils::AddVar(t, "initialSize", &ParticleEmitter::initialSize);
        ReflectUtils::AddVar(t, "material", &ParticleEmitter::material);
        AddCurve(t, "sizeMultiplierOverLifetime", &ParticleEmitter::sizeMultiplierOverLifetime);
        AddCurve(t, "speedMultiplierOverLifetime", &ParticleEmitter::speedMultiplierOverLifetime);
        AddCurve(t, "rotationSpeedOverLifetimeMin", &ParticleEmitter::rotationSpeedOverLifetimeMin);
        AddCurve(t, "rotationSpeedOverLifetimeMax", &ParticleEmitter::rotationSpeedOverLifetimeMax);
        AddCurve(t, "alphaMultiplierOverLifetime", &ParticleEmitter::alphaMultiplierOverLifetime);
        AddCurve(t, "velocityYOverLifeTime", &ParticleEmitter::velocityYOverLifeTime);
        ReflectUtils::AddVar(t, "randomizeRotationSpeedDir", &ParticleEmitter::randomizeRotationSpeedDir);
        ReflectUtils::AddVar(t, "tintOverLifetime", &ParticleEmitter::tintOverLifetime);
        ReflectUtils::AddVar(t, "inheritEmitterVelocity", &ParticleEmitter::inheritEmitterVelocity);
        ReflectUtils::AddVar(t, "subdivideParticleQuad", &ParticleEmitter::subdivideParticleQuad);
        ReflectUtils::AddMethod(t, GenerateMethodBinding("Reset", types<void, ParticleEmitter>{}, &ParticleEmitter::Reset))
            .AddAttribute<EditorButtonAttribute>(ke::string(""));
    });
}

ReflectedTypeBase* ParticleEmitterRoot::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ParticleEmitterRoot>(staticType, "ParticleEmitterRoot", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<ParticleEmitterRoot, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddMethod(t, GenerateMethodBinding("Reset", types<void, ParticleEmitterRoot>{},
                                                         &ParticleEmitterRoot::Reset))
            .AddAttribute<EditorButtonAttribute>(ke::string(""));
    });
}

static TypeRegistrator randomDistributionTypeRegistrator(GetReflectedType<RandomDistributionType>());
static TypeRegistrator particleEmitterSourceTypeRegistrator(GetReflectedType<ParticleEmitterSourceType>());
static TypeRegistrator particleEmitterRegistrator(ParticleEmitter::TypeOf());
static TypeRegistrator particleEmitterRootRegistrator(ParticleEmitterRoot::TypeOf());
static TypeRegistrator floatCurveKeyValueRegistrator(FloatCurveKeyValue::TypeOf());
static TypeRegistrator floatCurveRegistrator(FloatCurve::TypeOf());
static TypeRegistrator colorCurveKeyValueRegistrator(ColorCurveKeyValue::TypeOf());
static TypeRegistrator colorCurveRegistrator(ColorCurve::TypeOf());
static TypeRegistrator randomDistributionRegistrator(RandomDistribution::TypeOf());
static TypeRegistrator randomDistributionVector3Registrator(RandomDistributionVector3::TypeOf());

ke::Matrix4 ParticleEmitter::WorldMatrix() const
{
    const tinystl::shared_ptr<GameObject> object = gameObject();
    const tinystl::shared_ptr<Transform> transform = object ? object->transform() : tinystl::shared_ptr<Transform>();
    return transform ? transform->GetMatrix() : ke::Matrix4::Identity();
}

void ParticleEmitter::Update()
{
    const float now = float(Time::time());
    const float dt = float(Time::deltaTime());
    const ke::Vector3 position = WorldMatrix().GetColumn(3).xyz();
    // A paused clock (dt 0) gives no emitter velocity instead of a division by zero.
    emitterVelocitySmoothed = dt != 0.0f ? (position - prevPos) / dt : ke::Vector3{0.0f, 0.0f, 0.0f};
    // OnEnable also sets prevPos, so the first Update after enabling sees no jump from an old
    // place. The velocity above is the difference over one frame, without averaging.
    prevPos = position;

    // Keeps the emission time current while nothing is emitted; otherwise raising the rate later
    // would release the idle time as one batch. It also keeps a zero rate away from the divisions
    // below.
    if (emissionPerSecond <= 0.0f)
    {
        lastEmittedParticleTime = now;
    }
    else
    {
        int64_t count = 0;
        float newLast = 0.0f;
        // Pre-warming fills an empty emitter as if it had already run for one lifetime. With
        // lifetime 2 and rate 30 the start moves back 2 s and 60 particles are spawned, the first
        // advanced by 1.967 s and the last by 0. Burst particles still alive make the list
        // non-empty and so prevent this.
        if (preWarmUp && particles.empty() && lastEmittedParticleTime >= now - lifetime)
        {
            lastEmittedParticleTime = now - lifetime;
            // Compared in double before the conversion to an integer, because casting a value too
            // large for int64_t is undefined.
            const double wanted = double(now - lastEmittedParticleTime) * double(emissionPerSecond);
            if (wanted > double(maxPreWarmParticles))
            {
                Log(LogLevel::Warning, "ParticleEmitter: pre-warming %.0f particles is capped at %d", wanted,
                    maxPreWarmParticles);
                count = maxPreWarmParticles;
                newLast = now;
            }
            else
            {
                count = int64_t((now - lastEmittedParticleTime) * emissionPerSecond);
                newLast = lastEmittedParticleTime + float(count) / emissionPerSecond;
            }
        }
        else
        {
            const double wanted = double(now - lastEmittedParticleTime) * double(emissionPerSecond);
            if (wanted > double(maxSpawnedPerUpdate))
            {
                count = maxSpawnedPerUpdate;
                // Over the cap the rest is dropped, not postponed: a long stall is not caught up
                // over the next frames.
                newLast = now;
            }
            else
            {
                // The cast cuts off the fraction, and newLast keeps it as time. Last 1.0, now 1.05
                // and rate 30 give 1.5, so one particle is emitted and newLast becomes 1.0333,
                // leaving half a particle's time for the next frame.
                count = int64_t((now - lastEmittedParticleTime) * emissionPerSecond);
                // Negative when the clock stands before the last emission; this branch then emits
                // nothing until the clock catches up.
                if (count < 0)
                    count = 0;
                newLast = lastEmittedParticleTime + float(count) / emissionPerSecond;
            }
        }
        particles.reserve(particles.size() + size_t(count));
        for (int64_t i = 1; i <= count; ++i)
        {
            Particle& particle = SpawnParticle();
            // Each particle is advanced by the time since its own emission moment, which spreads a
            // batch along its path: 0.35 s at rate 10 gives steps of 0.25, 0.15 and 0.05 s.
            // lastEmittedParticleTime must keep its old value until the loop is done.
            UpdateParticle(particle, (now - lastEmittedParticleTime) - float(i) / emissionPerSecond);
        }
        lastEmittedParticleTime = newLast;
    }

    const float d = float(Time::deltaTime());
    // Ages the particles and closes the gaps in one pass, keeping their order. With three
    // particles and the second expired, the third moves to slot 1 and the list shrinks to 2.
    size_t kept = 0;
    for (size_t i = 0; i < particles.size(); ++i)
    {
        UpdateParticle(particles[i], d);
        if (particles[i].lifetime > lifetime)
            continue;
        if (kept != i)
            particles[kept] = particles[i];
        ++kept;
    }
    particles.resize(kept);
}

// The returned reference points into the particles vector and may dangle after the next spawn, so
// finish with one particle before spawning another, as the callers do.
ParticleEmitter::Particle& ParticleEmitter::SpawnParticle()
{
    ++totalParticlesSpawnedCount;
    particles.push_back(Particle{});
    Particle& particle = particles.back();
    const ke::Matrix4 world = WorldMatrix();

    if (sourceType == ParticleEmitterSourceType::Rectangle)
    {
        // z is drawn before x; swapping the calls would give other positions from the same random
        // sequence. The sizes are full widths: sourceSizeA 4 yields x from -2 to 2.
        const float z = Random::Range(-sourceSizeB, sourceSizeB) * 0.5f;
        const float x = Random::Range(-sourceSizeA, sourceSizeA) * 0.5f;
        particle.position = world * ke::Vector3{x, 0.0f, z};
    }
    else
    {
        particle.position = world.GetColumn(3).xyz();
    }

    const ke::Vector3 v = initialVelocity.Sample();
    // A w of 0 keeps the matrix's translation out, so the velocity is only rotated and scaled.
    particle.velocity = (world * ke::Vector4{v.x, v.y, v.z, 0.0f}).xyz() + emitterVelocitySmoothed * inheritEmitterVelocity;
    particle.color = initialColor;
    particle.size = initialSize;
    particle.particleIndex = totalParticlesSpawnedCount;
    particle.lifetime = 0.0f;
    particle.rotation = Random::Range(0.0f, twoPi);
    return particle;
}

// Derives the spin from a hash of seed and particleIndex instead of storing it, so a particle
// keeps its place between the two curves for as long as the seed stays. Minimum 1, maximum 3 and a
// hash fraction of 0.25 give 1.5.
float ParticleEmitter::SpinSpeed(const Particle& particle, float t) const
{
    ke::bx::HashMurmur2A hasher;
    hasher.begin(uint32_t(randomSeed));
    hasher.add(particle.particleIndex);
    uint32_t h = XorShift(hasher.end());
    const float minSpeed = rotationSpeedOverLifetimeMin.Evaluate(t);
    const float maxSpeed = rotationSpeedOverLifetimeMax.Evaluate(t);
    float speed = minSpeed + (maxSpeed - minSpeed) * UnitOf(h);
    if (randomizeRotationSpeedDir)
    {
        h = XorShift(h);
        if (!(UnitOf(h) > 0.5f))
            speed = -speed;
    }
    return speed;
}

void ParticleEmitter::UpdateParticle(Particle& particle, float dt) const
{
    particle.lifetime += dt;
    // Comes before the division, so with lifetime 0 a particle of age 0 or more does not reach it.
    // An expired particle just ages; Update removes it once its age is above lifetime.
    if (lifetime <= particle.lifetime)
        return;
    const float t = particle.lifetime / lifetime;
    // The speed curve scales the step and leaves particle.velocity as spawned. The y curve adds a
    // drift along the world's y axis, whatever the emitter's rotation.
    particle.position = particle.position + particle.velocity * (dt * speedMultiplierOverLifetime.Evaluate(t)) +
                        ke::Vector3{0.0f, velocityYOverLifeTime.Evaluate(t) * dt, 0.0f};
    // Size and colour are worked out afresh from the initial values, so the multipliers do not
    // pile up from frame to frame. A size curve without keys evaluates to 0.
    particle.size = initialSize * sizeMultiplierOverLifetime.Evaluate(t);
    const Color tint = tintOverLifetime.Evaluate(t);
    particle.color = Color(tint.r * initialColor.r, tint.g * initialColor.g, tint.b * initialColor.b,
                           tint.a * initialColor.a * alphaMultiplierOverLifetime.Evaluate(t));
    particle.rotation += SpinSpeed(particle, t) * dt;
}

void ParticleEmitter::OnEnable()
{
    if (ParticleSystem* system = SystemOf(*this))
        system->Add(this);
    // 0 means the burst is due; a later, non-zero time makes a disable and enable skip it. Reset
    // brings the 0 back.
    if (lastEmittedParticleTime == 0.0f)
    {
        // A fractional burst rounds up: 2.5 gives 3 particles. The step of 0 leaves position and
        // rotation alone but applies the start of the size and colour curves.
        for (int32_t spawned = 0; initialBurst > float(spawned); ++spawned)
            UpdateParticle(SpawnParticle(), 0.0f);
        lastEmittedParticleTime = float(Time::time());
    }
    prevPos = WorldMatrix().GetColumn(3).xyz();
    randomSeed = int32_t(Random::generator.next() % 1000u);
}

void ParticleEmitter::OnDisable()
{
    if (ParticleSystem* system = SystemOf(*this))
        system->Remove(this);
}

void ParticleEmitter::Reset() { Restart(*this); }

void ParticleEmitter::OnDrawGizmos()
{
    if (sourceType != ParticleEmitterSourceType::Rectangle)
        return;
    Dbg::Draw(OBB(WorldMatrix(), ke::Vector3{sourceSizeA, 0.0f, sourceSizeB} * 2.0f));
}

AABB ParticleEmitter::ComputeCurrentLocalAABB() const
{
    const tinystl::shared_ptr<GameObject> object = gameObject();
    if (particles.empty() || !object || !object->transform())
        return AABB(ke::Vector3{0.0f, 0.0f, 0.0f}, ke::Vector3{0.0f, 0.0f, 0.0f});
    // Particles are stored in world space, so each is brought back into the emitter's space before
    // it grows the box, by its full size on each side.
    const ke::Matrix4 inverse = object->transform()->GetMatrix().Inverse();
    AABB box;
    for (const Particle& particle : particles)
    {
        const ke::Vector3 local = inverse * particle.position;
        const ke::Vector3 extent{particle.size, particle.size, particle.size};
        box.Expand(local - extent);
        box.Expand(local + extent);
    }
    return box;
}

// Works from the settings alone, without looking at live particles: the source area, plus the
// displacement over one lifetime, plus the largest size on each side.
AABB ParticleEmitter::ComputeMaximumLocalAABB() const
{
    ke::Vector3 sourceMin{0.0f, 0.0f, 0.0f};
    ke::Vector3 sourceMax{0.0f, 0.0f, 0.0f};
    if (sourceType == ParticleEmitterSourceType::Rectangle)
    {
        sourceMin = ke::Vector3{-sourceSizeA / 2.0f, 0.0f, -sourceSizeB / 2.0f};
        sourceMax = ke::Vector3{sourceSizeA / 2.0f, 0.0f, sourceSizeB / 2.0f};
    }

    // Sums the speed curve in 100 steps and keeps the largest absolute running total, since a
    // curve that turns negative brings particles back before they die. A curve falling from 1 to 0
    // gives 0.505, so speed 3 over lifetime 4 reaches about 6.06.
    float speedFactor = 0.0f;
    float speedSum = 0.0f;
    for (int j = 0; j < 100; ++j)
    {
        speedSum += speedMultiplierOverLifetime.Evaluate(float(j) * 0.01f) * 0.01f;
        speedFactor = Mathf::Max(speedFactor, speedSum < 0.0f ? -speedSum : speedSum);
    }
    const ke::Vector3 low = (initialVelocity.mean - ke::Vector3{1, 1, 1} * initialVelocity.randomness) * speedFactor;
    const ke::Vector3 high = (initialVelocity.mean + ke::Vector3{1, 1, 1} * initialVelocity.randomness) * speedFactor;

    ke::Vector3 driftMin{0.0f, 0.0f, 0.0f};
    ke::Vector3 driftMax{0.0f, 0.0f, 0.0f};
    const tinystl::shared_ptr<GameObject> object = gameObject();
    if (!velocityYOverLifeTime.keyValues.empty() && object && object->transform())
    {
        float sum = 0.0f;
        float vmin = 0.0f;
        float vmax = 0.0f;
        for (int j = 0; j < 100; ++j)
        {
            // The running sum catches a drift that rises and then falls. A constant 2 gives vmin
            // 0.02 and vmax 2; with lifetime 3 and an unrotated, unscaled emitter that is 6 units
            // upwards.
            sum += velocityYOverLifeTime.Evaluate(float(j) * 0.01f) * 0.01f;
            vmin = j == 0 ? sum : Mathf::Min(vmin, sum);
            vmax = j == 0 ? sum : Mathf::Max(vmax, sum);
        }
        const ke::Matrix4 inverse = object->transform()->GetMatrix().Inverse();
        // The drift follows world y and has to be turned into local axes; a rotation can swap its
        // two ends, hence the minimum and maximum per axis below.
        const ke::Vector3 a = (inverse * ke::Vector4{0.0f, vmin, 0.0f, 0.0f}).xyz();
        const ke::Vector3 b = (inverse * ke::Vector4{0.0f, vmax, 0.0f, 0.0f}).xyz();
        driftMin = ke::Vector3{Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
        driftMax = ke::Vector3{Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }

    float maxSize = initialSize * sizeMultiplierOverLifetime.Evaluate(0.0f);
    // A piecewise-linear curve peaks at one of its keys, so checking the keys is enough.
    for (const FloatCurveKeyValue& key : sizeMultiplierOverLifetime.keyValues)
        maxSize = Mathf::Max(maxSize, initialSize * key.value);

    // The 0 stands for the moment of birth: particles that all fly upwards still start at the
    // source, so the lower side must not move up with them.
    const auto lowerBound = [&](float lowAxis, float driftAxis, float sourceAxis) {
        return Mathf::Min(0.0f, (lowAxis + driftAxis) * lifetime) + sourceAxis - maxSize;
    };
    const auto upperBound = [&](float highAxis, float driftAxis, float sourceAxis) {
        return Mathf::Max(0.0f, (highAxis + driftAxis) * lifetime) + sourceAxis + maxSize;
    };
    return AABB(ke::Vector3{lowerBound(low.x, driftMin.x, sourceMin.x), lowerBound(low.y, driftMin.y, sourceMin.y),
                            lowerBound(low.z, driftMin.z, sourceMin.z)},
                ke::Vector3{upperBound(high.x, driftMax.x, sourceMax.x), upperBound(high.y, driftMax.y, sourceMax.y),
                            upperBound(high.z, driftMax.z, sourceMax.z)});
}

void ParticleEmitterRoot::Reset()
{
    const tinystl::shared_ptr<GameObject> object = gameObject();
    if (!object)
        return;
    if (const tinystl::shared_ptr<ParticleEmitter> own = object->GetComponent<ParticleEmitter>())
        Restart(*own);
    // Goes one level down; emitters deeper in the hierarchy are not restarted.
    for (const tinystl::shared_ptr<GameObject>& child : object->GetDirectChildren())
        if (const tinystl::shared_ptr<ParticleEmitter> emitter = child->GetComponent<ParticleEmitter>())
            Restart(*emitter);
}
