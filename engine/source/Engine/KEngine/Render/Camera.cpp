/*
 * Turns a camera's transform, field of view and screen size into view and projection matrices,
 * then uses them for culling and for converting between screen and world positions. OnBeforeRender
 * has to run first in a frame: WorldPointToScreen and the IsVisible tests read the combined matrix
 * and frustum it stores. ScreenPointToRay works from the current transform and needs no such call.
 * Cameras enter their scene's list when enabled and leave it when disabled, and GetMain chooses
 * from that list.
 */
#include "KEngine/Render/Camera.h"

#include <math.h>
#include <algorithm>
#include <kgfx/kgfx.h>
#include "KEngine/Engine.h"
#include "KEngine/GameObject.h"
#include "KEngine/Math/BxMath.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/ReflectEnum.h"
#include "KEngine/Render/GameplayRenderData.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Render/RenderEvents.h"
#include "KEngine/Scene.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"

namespace
{
    constexpr float kPi = 3.1415927f;

    // Gives an empty pointer when the component has no owner, so callers must test the result.
    tinystl::shared_ptr<Transform> TransformOf(const Component& component)
    {
        const tinystl::shared_ptr<GameObject> owner = component.gameObject();
        return owner ? owner->transform() : tinystl::shared_ptr<Transform>();
    }

    // An empty extent (a minimised window, an unset game view) counts as one pixel, so aspects
    // and half sizes never divide by zero.
    float PixelExtent(int from, int to)
    {
        return float(std::max(to - from, 1));
    }

    // The world matrix with the scale taken out of its rotation.
    ke::Matrix4 WithoutScale(const ke::Matrix4& m)
    {
        // Column 3 holds the translation, which is carried over unchanged.
        const ke::Vector4& t = m.GetColumn(3);
        return ke::Matrix4::Transform({t.x, t.y, t.z}, Transform::RotationOf(m).ToMatrix(), {1.0f, 1.0f, 1.0f});
    }
}

template <>
ReflectedTypeBase* GetReflectedType<CameraFovType>()
{
    return GetEnumDescription<CameraFovType, false>("CameraFovType");
}

void ICamera::OnBeforeRender(const ke::Vector2Int&)
{
    // The view is on the right because points are multiplied as column vectors and must pass
    // through it first.
    viewProjectionMatrix = GetProjectionMatrix() * GetViewMatrix();
    frustum.SetFromViewProjection(viewProjectionMatrix);
    // Invoked last, so handlers see the matrix and frustum of this frame.
    if (RenderEvents* events = RenderEvents::Get())
        events->onBeforeCameraRender.Invoke(*this);
}

float ICamera::GetNearPlane() const
{
    return NearPlaneOf(GetProjectionMatrix(), UsesHomogeneousDepth());
}

float ICamera::GetFarPlane() const
{
    return FarPlaneOf(GetProjectionMatrix(), UsesHomogeneousDepth());
}

float ICamera::NearPlaneOf(const ke::Matrix4& projection, bool homogeneousDepth)
{
    // Depth after the divide is (a * z + b) / z. The near plane is where that equals -1 with
    // homogeneous depth, or 0 without; solving for z gives the two formulas. With a = 1.5 and b =
    // -1.5 and no homogeneous depth, the result is 1.
    const float a = projection(2, 2);
    const float b = projection(2, 3);
    return homogeneousDepth ? -b / (a + 1.0f) : -b / a;
}

float ICamera::FarPlaneOf(const ke::Matrix4& projection, bool homogeneousDepth)
{
    const float a = projection(2, 2);
    const float b = projection(2, 3);
    // The far plane is where the depth equals 1 in both conventions, so the two branches are the
    // same value written differently. With a = 1.5 and b = -1.5 it is -1.5 / -0.5 = 3.
    return homogeneousDepth ? -b / (a - 1.0f) : b / (1.0f - a);
}

bool ICamera::IsVisible(const Sphere& sphere) const
{
    return frustum.IsOverlapingSphere(sphere);
}

bool ICamera::IsVisible(const AABB& box) const
{
    const ke::Vector3 size = box.GetSize();
    // Tests the sphere around the box, with half the diagonal as radius: a box of size 2, 2, 1 has
    // diagonal 3 and radius 1.5. The sphere is larger than the box, so a box just outside the
    // frustum may still pass.
    return IsVisible(Sphere((box.min + box.max) * 0.5f, size.Length() * 0.5f));
}

bool ICamera::IsVisible(const MeshRendererAbstract& renderer) const
{
    const tinystl::shared_ptr<GameObject> owner = renderer.gameObject();
    // Listed renderers always have all three; anything else has nothing to show.
    if (!owner || !renderer.mesh || !renderer.m_transform)
        return false;
    // filter has one bit per layer. The remainder keeps the shift within 64 bits, so layer 65
    // shares bit 1 with layer 1.
    if ((filter & (1ull << (owner->layer % 64))) == 0)
        return false;
    Transform& transform = *renderer.m_transform;
    const Sphere& local = renderer.mesh->boundingSphere;
    const ke::Vector3& s = transform.scale;
    // A sphere cannot stretch along one axis, so the largest factor is used: scale (1, 3, 2) turns
    // a radius of 0.5 into 1.5.
    const float largestScale = fmaxf(s.x, fmaxf(s.y, s.z));
    return IsVisible(Sphere(transform.GetMatrix() * local.pos, local.radius * largestScale));
}

bool ICamera::UsesHomogeneousDepth()
{
    const kgfx::Caps* caps = kgfx::getCaps();
    // Without caps to ask, homogeneous depth is assumed.
    return !caps || caps->homogeneousDepth;
}

ReflectedTypeBase* Camera::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Camera>(staticType, "Camera", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<Camera, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
        t->AddAttribute<ExecuteInEditModeAttribute>();
        ReflectUtils::AddVar(t, "clearColor", &Camera::clearColor);
        ReflectUtils::AddVar(t, "fov", &Camera::fov);
        ReflectUtils::AddVar(t, "fovType", &Camera::fovType);
        ReflectUtils::AddVar(t, "nearPlane", &Camera::nearPlane);
        ReflectUtils::AddVar(t, "farPlane", &Camera::farPlane);
        // filter belongs to the ICamera base, which does not start the object: its offset is
        // measured on a camera rather than taken from the base's member pointer.
        Camera probe;
        const size_t filterOffset = size_t(reinterpret_cast<const char*>(&probe.filter) -
                                           reinterpret_cast<const char*>(&probe));
        ReflectUtils::AddField(t, GetReflectedType<uint64_t>(), "filter", filterOffset);
        using ToScreen = ke::Vector2 (Camera::*)(const ke::Vector3&) const;
        ReflectUtils::AddMethod(t, GenerateMethodBinding("WorldPointToScreen", types<ke::Vector2, Camera, const ke::Vector3&>{},
                                                         static_cast<ToScreen>(&Camera::WorldPointToScreen), "point"));
        using ScenePtr = const tinystl::shared_ptr<Scene>&;
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetMain", types<tinystl::shared_ptr<Camera>, void, ScenePtr>{},
                                                         &Camera::GetMain, "scene"));
    });
}

void Camera::OnEnable()
{
    const tinystl::shared_ptr<Scene> scene = GetScene();
    // The list holds plain pointers, so OnDisable has to take this one out again. The order of
    // enabling also decides which camera GetMain falls back to.
    if (scene)
        scene->cameras.push_back(this);
}

void Camera::OnDisable()
{
    const tinystl::shared_ptr<Scene> scene = GetScene();
    if (!scene)
        return;
    for (Camera** it = scene->cameras.begin(); it != scene->cameras.end(); ++it)
    {
        if (*it == this)
        {
            scene->cameras.erase(it);
            // Erasing invalidates the iterator, so the loop must not continue.
            return;
        }
    }
}

float Camera::VerticalFovDegrees(float aspect) const
{
    // AspectMax applies fov to the longer side of the screen and AspectMin to the shorter one. In
    // the remaining cases fov is already vertical and is returned as it is.
    const bool horizontal = fovType == CameraFovType::Horizontal ||
                            (fovType == CameraFovType::AspectMax && aspect > 1.0f) ||
                            (fovType == CameraFovType::AspectMin && aspect < 1.0f);
    if (!horizontal)
        return fov;
    const float h = fov * kPi / 180.0f;
    // The tangent of the half angle scales with the side length, so it is divided by the aspect,
    // not the angle itself. A horizontal fov of 90 at aspect 2 gives 2 * atan(1 / 2), about 53.13
    // degrees.
    return 2.0f * atanf(tanf(h * 0.5f) / aspect) * 180.0f / kPi;
}

void Camera::OnBeforeRender(const ke::Vector2Int& screenSize)
{
    const tinystl::shared_ptr<Transform> transform = TransformOf(*this);
    // Without a transform the view matrix keeps its previous value.
    if (transform)
    {
        const float t = float(Time::getRenderInterpolationFactor());
        // The scale is removed before inverting; otherwise scaling the camera's object would scale
        // the whole view.
        viewMatrix = WithoutScale(transform->GetInterpolatedRenderMatrix(t)).Inverse();
    }
    const float aspect = PixelExtent(0, screenSize.x) / PixelExtent(0, screenSize.y);
    float projection[16];
    ke::bx::mtxProj(projection, VerticalFovDegrees(aspect), aspect, nearPlane, farPlane, UsesHomogeneousDepth());
    projectionMatrix = ke::Matrix4(projection);
    // Must follow the two assignments above, since the base combines the matrices and derives the
    // frustum from them.
    ICamera::OnBeforeRender(screenSize);
}

RectInt Camera::GameViewRect() const
{
    // The render data of the camera's own scene takes precedence over the global renderer.
    if (const GameplayRenderData* renderData = SceneSystem<GameplayRenderData>::Get(GetScene()))
        return renderData->GetWindowRect();
    // A camera outside a running scene: the renderer's current game view.
    const Render* render = Render::Get();
    // With no renderer either, a fixed 100 by 100 rectangle keeps the conversions usable.
    return render ? RectInt(render->gameViewMin, render->gameViewMax) : RectInt({0, 0}, {100, 100});
}

Ray Camera::ScreenPointToRay(const ke::Vector2& point) const
{
    return ScreenPointToRay(point, GameViewRect());
}

Ray Camera::ScreenPointToRay(const ke::Vector2& point, const RectInt& rect) const
{
    const float hw = PixelExtent(rect.min.x, rect.max.x) * 0.5f;
    const float hh = PixelExtent(rect.min.y, rect.max.y) * 0.5f;
    const float cx = float(rect.min.x + rect.max.x) * 0.5f;
    const float cy = float(rect.min.y + rect.max.y) * 0.5f;
    const float aspect = hw / hh;
    const float t = tanf(VerticalFovDegrees(aspect) * kPi / 180.0f * 0.5f);
    // A point on the plane one unit ahead of the camera. For a rect from (0, 0) to (200, 100) and
    // a vertical fov of 90, aspect is 2 and t is 1, so the top right corner (200, 0) gives (2, 1,
    // 1). y is negated because screen y grows downwards.
    const ke::Vector3 local{(point.x - cx) / hw * aspect * t, -(point.y - cy) / hh * t, 1.0f};

    const tinystl::shared_ptr<Transform> transform = TransformOf(*this);
    // Without a transform the ray starts at the world origin and looks along +z.
    const ke::Matrix4 world = transform ? transform->GetMatrix() : ke::Matrix4::Identity();
    const ke::Vector4& origin = world.GetColumn(3);
    // Only the rotation is applied, so the object's scale cannot bend the direction.
    ke::Vector3 dir = Transform::RotationOf(world) * local;
    const float length = dir.Length();
    // Guards the division against a direction of almost no length.
    if (length >= 0.000001f)
        dir = dir / length;
    return Ray({origin.x, origin.y, origin.z}, dir);
}

ke::Vector2 Camera::WorldPointToScreen(const ke::Vector3& point) const
{
    return WorldPointToScreen(point, GameViewRect());
}

ke::Vector2 Camera::WorldPointToScreen(const ke::Vector3& point, const RectInt& rect) const
{
    // Uses the matrix of the last OnBeforeRender, so later movement of the camera does not show
    // yet.
    const ke::Vector4 clip = viewProjectionMatrix * ke::Vector4(point.x, point.y, point.z, 1.0f);
    const float ndcX = clip.x / clip.w;
    const float ndcY = clip.y / clip.w;
    // Maps -1..1 onto the rectangle with y flipped: in a 200 by 100 rect at the origin, (0.5, 0.5)
    // lands on (150, 25).
    return {float(rect.min.x) + (1.0f + ndcX) * 0.5f * float(rect.max.x - rect.min.x),
            float(rect.min.y) + (1.0f - ndcY) * 0.5f * float(rect.max.y - rect.min.y)};
}

tinystl::shared_ptr<Camera> Camera::GetMain(const tinystl::shared_ptr<Scene>& scene)
{
    if (!scene || scene->cameras.empty())
        return {};
    const Engine* engine = SystemSlot<Engine>::GetInternal();
    const bool editor = engine && engine->IsEditorMode();
    // Kept when no camera fits the current mode.
    Camera* chosen = scene->cameras[0];
    for (Camera* camera : scene->cameras)
    {
        const tinystl::shared_ptr<GameObject> owner = camera->gameObject();
        // In the editor the camera must carry the editor tag; outside it, the camera must not. The
        // first match wins.
        if (owner && (owner->tag == editorCameraTag) == editor)
        {
            chosen = camera;
            break;
        }
    }
    const tinystl::shared_ptr<GameObject> owner = chosen->gameObject();
    if (!owner)
        return {};
    // The scene lists plain pointers, so the owner's component list is searched for the shared_ptr
    // that already owns this camera. Wrapping the pointer anew would create a second owner and a
    // double delete.
    for (const tinystl::shared_ptr<Component>& component : owner->GetComponents())
        if (component.get() == static_cast<Component*>(chosen))
            return tinystl::static_pointer_cast<Camera>(component);
    return {};
}

// Runs during static initialisation, so the description is requested even if no other code asks
// for it.
static TypeRegistrator cameraFovTypeRegistrator(GetReflectedType<CameraFovType>());
static TypeRegistrator cameraRegistrator(Camera::TypeOf());
