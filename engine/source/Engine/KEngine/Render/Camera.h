#pragma once
// Cameras. ICamera is what every draw goes through: a layer filter, the view-projection of the
// last OnBeforeRender and its frustum, and the culling tests built on them. Camera is the scene
// component: its view comes from its game object's transform (scale removed), its projection
// from a field of view; it is listed in its scene's `cameras` while enabled. ManualCamera holds
// matrices set by code (the renderer's fallback and light cameras).
//
// Matrices and frustum are undefined until the first OnBeforeRender and afterwards belong to the
// last draw through the camera.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Color.h"
#include "KEngine/Component.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/Vector.h"

class MeshRendererAbstract;
class Scene;

class ICamera
{
public:
    // Bit n admits game objects whose layer is n.
    uint64_t filter = ~0ull;
    Frustum frustum;
    ke::Matrix4 viewProjectionMatrix = ke::Matrix4::Identity();

    virtual ~ICamera() = default;
    virtual Color GetClearColor() const = 0;
    virtual const ke::Matrix4& GetViewMatrix() const = 0;
    virtual const ke::Matrix4& GetProjectionMatrix() const = 0;
    // Stores projection x view and rebuilds the frustum; the size is for derived cameras.
    virtual void OnBeforeRender(const ke::Vector2Int& screenSize);
    // Recovered from the projection matrix, for either clip-depth convention.
    virtual float GetNearPlane() const;
    virtual float GetFarPlane() const;

    const ke::Matrix4& GetViewProjectionMatrix() const { return viewProjectionMatrix; }
    const Frustum& GetFrustum() const { return frustum; }

    // Touching a plane from outside still counts as visible.
    bool IsVisible(const Sphere& sphere) const;
    // Tested as its bounding sphere.
    bool IsVisible(const AABB& box) const;
    // Layer filter first, then the mesh's bounding sphere placed by the renderer's transform.
    // The renderer must have a mesh, a transform and a live game object.
    bool IsVisible(const MeshRendererAbstract& renderer) const;

    // Whether the renderer in use clips depth to -1..1 (true without one).
    static bool UsesHomogeneousDepth();
    // The clip distances of a perspective projection with clip depth -1..1 (homogeneous) or 0..1.
    static float NearPlaneOf(const ke::Matrix4& projection, bool homogeneousDepth);
    static float FarPlaneOf(const ke::Matrix4& projection, bool homogeneousDepth);
};

// A camera whose matrices are set directly.
class ManualCamera : public ICamera
{
public:
    ke::Matrix4 viewMatrix = ke::Matrix4::Identity();
    ke::Matrix4 projectionMatrix = ke::Matrix4::Identity();
    Color clearColor{0.0f, 0.0f, 0.0f, 1.0f};

    Color GetClearColor() const override { return clearColor; }
    const ke::Matrix4& GetViewMatrix() const override { return viewMatrix; }
    const ke::Matrix4& GetProjectionMatrix() const override { return projectionMatrix; }
};

// How Camera::fov is read; stored as its unsigned value.
enum class CameraFovType : uint32_t
{
    Vertical = 0,
    Horizontal = 1,
    // Horizontal on landscape targets.
    AspectMax = 2,
    // Horizontal on portrait targets.
    AspectMin = 3,
    Count = 4,
};

template <>
ReflectedTypeBase* GetReflectedType<CameraFovType>();

class Camera : public Component, public ICamera
{
    KE_REFLECTED_OBJECT()

public:
    static constexpr const char* editorCameraTag = "EditorCamera";

    CameraFovType fovType = CameraFovType::Vertical;
    Color clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    // Degrees.
    float fov = 60.0f;
    float nearPlane = 0.1f;
    float farPlane = 100.0f;
    ke::Matrix4 viewMatrix = ke::Matrix4::Identity();
    ke::Matrix4 projectionMatrix = ke::Matrix4::Identity();

    void OnEnable() override;
    void OnDisable() override;

    Color GetClearColor() const override { return clearColor; }
    // Computes the view from the interpolated render transform and the projection for the size.
    void OnBeforeRender(const ke::Vector2Int& screenSize) override;
    const ke::Matrix4& GetViewMatrix() const override { return viewMatrix; }
    const ke::Matrix4& GetProjectionMatrix() const override { return projectionMatrix; }

    float GetFov() const { return fov; }
    void SetFov(float newFov) { fov = newFov; }
    void SetClearColor(const Color& color) { clearColor = color; }
    void SetNearPlane(float distance) { nearPlane = distance; }
    void SetFarPlane(float distance) { farPlane = distance; }

    // The vertical angle in degrees that `fov` gives under `fovType` at this aspect.
    float VerticalFovDegrees(float aspect) const;

    // A world-space ray through a point in window pixels of the game view.
    Ray ScreenPointToRay(const ke::Vector2& point) const;
    Ray ScreenPointToRay(const ke::Vector2& point, const RectInt& gameViewRect) const;
    // The window-pixel position of a world point under the last draw's matrices; points behind
    // the camera are projected as well.
    ke::Vector2 WorldPointToScreen(const ke::Vector3& point) const;
    ke::Vector2 WorldPointToScreen(const ke::Vector3& point, const RectInt& gameViewRect) const;

    // The first enabled camera not tagged editorCameraTag (tagged ones in the editor), else the
    // first enabled one; empty when the scene has none.
    static tinystl::shared_ptr<Camera> GetMain(const tinystl::shared_ptr<Scene>& scene);

private:
    // The game view's rectangle in the window, y down, from the scene's gameplay render data.
    RectInt GameViewRect() const;
};
