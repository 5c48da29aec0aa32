/*
 * Checks the camera's serialization, projection and view matrices, culling, screen conversions and
 * scene registration without starting the engine or a renderer. Most cases either add a camera to
 * a scene from MakeInitedScene and end with Term, or use a ManualCamera whose projection is built
 * by hand. In both, OnBeforeRender comes after the pose, field of view or projection is set and
 * before matrices, visibility or rays are read. Many tests are tables of cases with hand-worked
 * expected values, and INFO names the row that failed.
 */
#include <math.h>
#include <cmath>
#include <vector>
#include <kyaml/kyaml.h>
#include "KEngine/Math/BxMath.h"
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/Transform.h"
#include "RenderSceneTestSupport.h"

using namespace render_scene_test;

namespace
{
    constexpr float kPi = 3.14159265f;

    // Places the camera's object and settles its transform so the render matrix is the pose.
    void Place(Camera& camera, const ke::Vector3& position, const ke::Quaternion& rotation,
               const ke::Vector3& scale = {1.0f, 1.0f, 1.0f})
    {
        // The setters come before Update, and callers run OnBeforeRender afterwards, so the view
        // matrix is built from the settled pose. Scale defaults to one, which also resets a scale
        // left by an earlier call.
        const tinystl::shared_ptr<Transform> transform = camera.gameObject()->transform();
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        transform->SetScale(scale);
        transform->Update();
    }

    // Looking along +Z from the origin: 90 degrees, square, near 1, far 100, depth -1..1.
    ManualCamera MakeFrustumCamera()
    {
        ManualCamera camera;
        float projection[16];
        // At 90 degrees and aspect 1 the side planes are |x| = z and |y| = z, so the expected
        // visibility in the culling tests can be worked out by hand. At z = 10 the view reaches
        // from -10 to 10 on both axes.
        ke::bx::mtxProj(projection, 90.0f, 1.0f, 1.0f, 100.0f, true);
        camera.projectionMatrix = ke::Matrix4(projection);
        // This follows the projection assignment, so the state the tests read afterwards belongs
        // to this projection.
        camera.OnBeforeRender({1, 1});
        return camera;
    }

    // Compares with an absolute margin, because many expected components are 0 and a purely
    // relative tolerance there would accept nothing but an exact match.
    void CheckNear(const ke::Vector3& a, const ke::Vector3& b)
    {
        CHECK(a.x == Approx(b.x).margin(1e-4));
        CHECK(a.y == Approx(b.y).margin(1e-4));
        CHECK(a.z == Approx(b.z).margin(1e-4));
    }
}

TEST_CASE("A new camera is written with its defaults and reads its stored keys", "[render-scene][camera]")
{
    Camera camera;
    // The filter value is 2^64 - 1, a mask with all 64 bits set, so a new camera draws objects on
    // every layer.
    CHECK(SerializedText(Camera::TypeOf(), &camera) ==
          "clearColor:\n  r: 0\n  g: 0\n  b: 0\n  a: 1\n"
          "fov: 60\nfovType: 0\nnearPlane: 0.1\nfarPlane: 100\nfilter: 18446744073709551615\n");

    kyaml::Tree tree;
    // clearColor is left out of the text on purpose of the last check: alpha still being 1 shows
    // that a missing key keeps the value the camera already had.
    REQUIRE(kyaml::Parse(tree, "fov: 75\nfovType: 2\nnearPlane: 0.5\nfarPlane: 300\nfilter: 32\n"));
    Camera::TypeOf()->Deserialize(SerializationContext(tree.Root()), &camera);
    CHECK(camera.fov == 75.0f);
    CHECK(camera.fovType == CameraFovType::AspectMax);
    CHECK(camera.nearPlane == 0.5f);
    CHECK(camera.farPlane == 300.0f);
    CHECK(camera.filter == 32u);
    CHECK(camera.clearColor.a == 1.0f);
}

TEST_CASE("The projection reads fov by its type and the target's aspect", "[render-scene][camera]")
{
    struct Case
    {
        CameraFovType type;
        float fov;
        ke::Vector2Int size;
        // The vertical field of view, in degrees, that the finished projection must have once fov
        // has been read by its type.
        float expectedVertical;
    };
    // Vertical and horizontal angles are tied by tan(v/2) = tan(h/2) / aspect, and tan(45 degrees)
    // is 1, hence the numerator. At 16:9 this gives 2 * atan(0.5625), about 58.72 degrees; at 9:16
    // it gives 2 * atan(1.7778), about 121.28.
    const float horizontal90At16By9 = 2.0f * atanf(1.0f / (1920.0f / 1080.0f)) * 180.0f / kPi;
    const float horizontal90At9By16 = 2.0f * atanf(1.0f / (1080.0f / 1920.0f)) * 180.0f / kPi;
    // AspectMax applies fov to the longer side and AspectMin to the shorter. At 1920x1080 the
    // longer side is the width, so AspectMax converts 90 to 58.72, while at 1080x1920 it is the
    // height and 90 stays. On a square target both agree. Count names no real type and must behave
    // like Vertical.
    const Case cases[] = {
        {CameraFovType::Vertical, 60.0f, {1920, 1080}, 60.0f},
        {CameraFovType::Horizontal, 90.0f, {1920, 1080}, horizontal90At16By9},
        {CameraFovType::AspectMax, 90.0f, {1920, 1080}, horizontal90At16By9},
        {CameraFovType::AspectMax, 90.0f, {1080, 1920}, 90.0f},
        {CameraFovType::AspectMin, 90.0f, {1920, 1080}, 90.0f},
        {CameraFovType::AspectMin, 90.0f, {1080, 1920}, horizontal90At9By16},
        {CameraFovType::AspectMax, 90.0f, {512, 512}, 90.0f},
        {CameraFovType::AspectMin, 90.0f, {512, 512}, 90.0f},
        {CameraFovType::Count, 70.0f, {1920, 1080}, 70.0f},
    };
    // Pins the conversion formula to a number worked out separately, so a mistake in it can't
    // silently shift the table's expectations.
    CHECK(horizontal90At16By9 == Approx(58.72f).margin(0.01f));
    tinystl::shared_ptr<Scene> scene = MakeInitedScene();
    tinystl::shared_ptr<Camera> camera = AddWithObject<Camera>(*scene);
    for (const Case& c : cases)
    {
        INFO("fov type " << int(c.type) << ", size " << c.size.x << "x" << c.size.y);
        camera->fovType = c.type;
        camera->fov = c.fov;
        camera->OnBeforeRender(c.size);
        const float aspect = float(c.size.x) / float(c.size.y);
        const float n = camera->nearPlane;
        const float f = camera->farPlane;
        // Dividing by 360 instead of 180 turns degrees into half the angle in radians. For 60
        // degrees yScale is 1 / tan(30 degrees) = 1.732, and at 16:9 the x scale is 1.732 / 1.778
        // = 0.974.
        const float yScale = 1.0f / tanf(c.expectedVertical * kPi / 360.0f);
        const ke::Matrix4& p = camera->GetProjectionMatrix();
        // Left-handed, clip depth -1..1 (no renderer runs here).
        CHECK(p(1, 1) == Approx(yScale).epsilon(1e-4));
        CHECK(p(0, 0) == Approx(yScale / aspect).epsilon(1e-4));
        // Indices are row, then column, and p(3, 2) = 1 makes clip w the view depth. With near 0.1
        // and far 100 these terms are about 1.002 and -0.2002, so a point at z = 0.1 gets clip z
        // -0.1 and, divided by w, depth -1.
        CHECK(p(2, 2) == Approx((f + n) / (f - n)).epsilon(1e-5));
        CHECK(p(2, 3) == Approx(-2.0f * f * n / (f - n)).epsilon(1e-5));
        CHECK(p(3, 2) == 1.0f);
        CHECK(p(3, 3) == 0.0f);
    }
    scene->Term();
}

TEST_CASE("Near and far planes are recovered from the projection under both depth conventions", "[render-scene][camera]")
{
    for (bool homogeneous : {true, false})
    {
        INFO("homogeneous depth " << homogeneous);
        float projection[16];
        ke::bx::mtxProj(projection, 60.0f, 1.5f, 0.1f, 100.0f, homogeneous);
        const ke::Matrix4 p(projection);
        CHECK(ICamera::NearPlaneOf(p, homogeneous) == Approx(0.1f).epsilon(1e-4));
        // The far plane gets a looser tolerance than the near one: it is encoded in how little the
        // depth scale differs from 1, about 0.002 here, so float rounding costs more digits.
        CHECK(ICamera::FarPlaneOf(p, homogeneous) == Approx(100.0f).epsilon(1e-3));
    }
    ManualCamera manual = MakeFrustumCamera();
    CHECK(manual.GetNearPlane() == Approx(1.0f).epsilon(1e-5));
    CHECK(manual.GetFarPlane() == Approx(100.0f).epsilon(1e-4));
}

TEST_CASE("The view matrix follows the object's pose and ignores its scale", "[render-scene][camera]")
{
    tinystl::shared_ptr<Scene> scene = MakeInitedScene();
    tinystl::shared_ptr<Camera> camera = AddWithObject<Camera>(*scene);
    const ke::Vector3 position{1.0f, 2.0f, 3.0f};
    const ke::Quaternion yaw90 = ke::Quaternion::FromAngleAxis(kPi / 2.0f, {0.0f, 1.0f, 0.0f});
    Place(*camera, position, yaw90);
    camera->OnBeforeRender({800, 600});
    // Kept as a copy, since the camera is rendered again below with another scale and the two
    // results are compared.
    const ke::Matrix4 unscaledView = camera->GetViewMatrix();

    // Yawed 90 degrees, the camera looks along world +X with +Y up and its right along -Z.
    CheckNear(unscaledView * position, {0.0f, 0.0f, 0.0f});
    // The point lies 2 units along world +X from the camera, which is its forward direction, so it
    // lands at view depth 2. The next two lines do the same for up and right.
    CheckNear(unscaledView * ke::Vector3{3.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 2.0f});
    CheckNear(unscaledView * ke::Vector3{1.0f, 3.0f, 3.0f}, {0.0f, 1.0f, 0.0f});
    CheckNear(unscaledView * ke::Vector3{1.0f, 2.0f, 2.0f}, {1.0f, 0.0f, 0.0f});

    // Inverting the scaled pose would halve the rotation entries of the view matrix, so equal
    // matrices prove that scale is left out.
    Place(*camera, position, yaw90, {2.0f, 2.0f, 2.0f});
    camera->OnBeforeRender({800, 600});
    for (int e = 0; e < 16; ++e)
        CHECK(camera->GetViewMatrix()(e) == Approx(unscaledView(e)).margin(1e-5));
    // Points are column vectors, so the view is applied first and stands on the right. The
    // comparison below is exact, which requires the camera to multiply the same two matrices in
    // the same order.
    const ke::Matrix4 expectedViewProjection = camera->GetProjectionMatrix() * camera->GetViewMatrix();
    for (int e = 0; e < 16; ++e)
        CHECK(camera->GetViewProjectionMatrix()(e) == expectedViewProjection(e));
    scene->Term();
}

TEST_CASE("Spheres and boxes are visible unless a frustum plane rejects them", "[render-scene][camera]")
{
    const ManualCamera camera = MakeFrustumCamera();
    struct SphereCase
    {
        const char* name;
        Sphere sphere;
        bool visible;
    };
    // The near plane is z = 1, so the sphere at z = -5 with radius 6.5 reaches z = 1.5 and counts
    // as visible. The one at x = 11, z = 10 has its centre 1 / sqrt(2) = 0.71 outside the right
    // plane, less than its radius of 1.
    const SphereCase spheres[] = {
        {"ahead", {{0.0f, 0.0f, 10.0f}, 1.0f}, true},
        {"behind", {{0.0f, 0.0f, -5.0f}, 1.0f}, false},
        {"behind but reaching past the near plane", {{0.0f, 0.0f, -5.0f}, 6.5f}, true},
        {"beyond the far plane", {{0.0f, 0.0f, 150.0f}, 1.0f}, false},
        {"left of the view", {{-20.0f, 0.0f, 10.0f}, 1.0f}, false},
        {"above the view", {{0.0f, 20.0f, 10.0f}, 1.0f}, false},
        {"straddling the right plane", {{11.0f, 0.0f, 10.0f}, 1.0f}, true},
    };
    for (const SphereCase& c : spheres)
    {
        INFO(c.name);
        CHECK(camera.IsVisible(c.sphere) == c.visible);
    }

    struct BoxCase
    {
        const char* name;
        AABB box;
        bool visible;
    };
    // The long box has its centre at z = 0, outside the near plane, and is kept because its extent
    // reaches z = 10. The inverted box has min above max by 2 on each axis; its centre is at z =
    // -5.
    const BoxCase boxes[] = {
        {"ahead", {{-1.0f, -1.0f, 9.0f}, {1.0f, 1.0f, 11.0f}}, true},
        {"behind", {{-1.0f, -1.0f, -6.0f}, {1.0f, 1.0f, -4.0f}}, false},
        {"long box reaching in from behind", {{-0.5f, -0.5f, -10.0f}, {0.5f, 0.5f, 10.0f}}, true},
        {"inverted box: a point at its centre behind", {{1.0f, 1.0f, -4.0f}, {-1.0f, -1.0f, -6.0f}}, false},
    };
    for (const BoxCase& c : boxes)
    {
        INFO(c.name);
        CHECK(camera.IsVisible(c.box) == c.visible);
    }
}

TEST_CASE("A sphere touching a plane from outside is visible, one just beyond it is not", "[render-scene][camera]")
{
    const ManualCamera camera = MakeFrustumCamera();
    for (const ke::Vector4& plane : camera.GetFrustum().frustumPlanes)
    {
        // A centre on the view axis, at z 0.5: outside the near plane only.
        const ke::Vector3 c{0.0f, 0.0f, 0.5f};
        // Signed distance to the plane, positive on the inner side. The centre must be outside no
        // other plane, or that plane would reject the touching sphere too; at z = 0.5 the side
        // planes are still about 0.35 away on the inner side.
        const float distance = plane.x * c.x + plane.y * c.y + plane.z * c.z + plane.w;
        if (distance >= 0.0f)
            continue;
        const float touching = -distance;
        CHECK(camera.IsVisible(Sphere(c, touching)));
        // nextafterf gives the largest float below the touching radius, so the boundary is tested
        // to the last bit: a radius equal to the distance is visible, the next smaller one is not.
        CHECK_FALSE(camera.IsVisible(Sphere(c, nextafterf(touching, 0.0f))));
    }
}

TEST_CASE("Mesh renderers are culled by the layer filter and their scaled bounding sphere", "[render-scene][camera]")
{
    ManualCamera camera = MakeFrustumCamera();
    tinystl::shared_ptr<Mesh> mesh = tinystl::make_shared<Mesh>();
    mesh->boundingSphere = Sphere({0.0f, 0.0f, 0.0f}, 1.0f);
    tinystl::shared_ptr<GameObject> go = MakePlacedObject();
    tinystl::shared_ptr<MeshRenderer> renderer = tinystl::make_shared<MeshRenderer>();
    renderer->mesh = mesh;
    go->AddComponent(renderer);
    // A plain pointer to the transform that go holds, so go has to stay alive for as long as the
    // renderer is tested.
    renderer->m_transform = go->transform().get();

    struct Case
    {
        const char* name;
        uint64_t filter;
        uint8_t layer;
        ke::Vector3 position, scale;
        bool visible;
    };
    // The filter is a bit mask indexed by layer: 1 << 5 accepts layer 5 and rejects 4. At z = -1.5
    // the unit sphere reaches z = -0.5, short of the near plane at 1. With scale (0.5, 3, 1) the
    // radius becomes 3 and it reaches 1.5, which neither the x nor the z scale would achieve.
    const Case cases[] = {
        {"all layers, ahead", ~0ull, 0, {0.0f, 0.0f, 10.0f}, {1.0f, 1.0f, 1.0f}, true},
        {"no layers", 0, 0, {0.0f, 0.0f, 10.0f}, {1.0f, 1.0f, 1.0f}, false},
        {"only layer 5, object on 5", 1ull << 5, 5, {0.0f, 0.0f, 10.0f}, {1.0f, 1.0f, 1.0f}, true},
        {"only layer 5, object on 4", 1ull << 5, 4, {0.0f, 0.0f, 10.0f}, {1.0f, 1.0f, 1.0f}, false},
        {"behind the near plane", ~0ull, 0, {0.0f, 0.0f, -1.5f}, {1.0f, 1.0f, 1.0f}, false},
        {"behind, grown past the near plane by its largest scale", ~0ull, 0, {0.0f, 0.0f, -1.5f},
         {0.5f, 3.0f, 1.0f}, true},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        camera.filter = c.filter;
        go->layer = c.layer;
        go->transform()->SetPosition(c.position);
        go->transform()->SetScale(c.scale);
        // Unlike Place, the loop makes no Update call, so the position and scale just set must
        // already count here.
        CHECK(camera.IsVisible(*renderer) == c.visible);
    }

    SECTION("a renderer missing its mesh, transform or object is not drawn")
    {
        // The last case left the renderer visible, and the filter accepts all layers, so each
        // refusal below comes from the missing part alone.
        camera.filter = ~0ull;
        MeshRenderer detached;
        detached.mesh = mesh;
        CHECK_FALSE(camera.IsVisible(detached));
        renderer->mesh = nullptr;
        CHECK_FALSE(camera.IsVisible(*renderer));
        // The mesh is put back so that the null transform is the one thing missing in the last
        // check.
        renderer->mesh = mesh;
        renderer->m_transform = nullptr;
        CHECK_FALSE(camera.IsVisible(*renderer));
    }
}

TEST_CASE("Screen points and world points convert through the game view rectangle", "[render-scene][camera]")
{
    tinystl::shared_ptr<Scene> scene = MakeInitedScene();
    tinystl::shared_ptr<Camera> camera = AddWithObject<Camera>(*scene);
    const ke::Vector3 position{2.0f, 5.0f, -3.0f};
    const ke::Quaternion pitchDown = ke::Quaternion::FromAngleAxis(kPi / 4.0f, {1.0f, 0.0f, 0.0f});
    Place(*camera, position, pitchDown, {3.0f, 3.0f, 3.0f});
    // The rectangle is given by its min and max corners. Its size is 1280x720, the same as the
    // render target, and its centre is ((100 + 1380) / 2, (50 + 770) / 2) = (740, 410), the point
    // used below.
    const RectInt view({100, 50}, {1380, 770});
    camera->OnBeforeRender({1280, 720});
    const ke::Vector3 forward = pitchDown * ke::Vector3{0.0f, 0.0f, 1.0f};

    const Ray centreRay = camera->ScreenPointToRay({740.0f, 410.0f}, view);
    // The ray starts at the camera's own position, not on the near plane, and the object's scale
    // of 3 must not move it.
    CheckNear(centreRay.origin, position);
    CheckNear(centreRay.dir, forward);
    const ke::Vector2 centre = camera->WorldPointToScreen(position + forward * 10.0f, view);
    CHECK(centre.x == Approx(740.0f).margin(0.01f));
    CHECK(centre.y == Approx(410.0f).margin(0.01f));

    // Two opposite corners of the rectangle and two points inside it, away from the centre, so a
    // flipped axis or a forgotten offset would show.
    const ke::Vector2 points[] = {{100.0f, 50.0f}, {1380.0f, 770.0f}, {300.0f, 700.0f}, {1200.0f, 60.0f}};
    for (const ke::Vector2& point : points)
    {
        INFO("screen point " << point.x << ", " << point.y);
        const Ray ray = camera->ScreenPointToRay(point, view);
        CHECK(ray.dir.Length() == Approx(1.0f).epsilon(1e-5));
        // Every point along the ray projects to the same pixel, so the distance of 7 is arbitrary
        // as long as it is in front of the camera.
        const ke::Vector2 back = camera->WorldPointToScreen(ray.GetPoint(7.0f), view);
        CHECK(back.x == Approx(point.x).margin(0.05f));
        CHECK(back.y == Approx(point.y).margin(0.05f));
    }
    scene->Term();
}

TEST_CASE("An empty target or game view still gives finite matrices and unit rays", "[render-scene][camera]")
{
    tinystl::shared_ptr<Scene> scene = MakeInitedScene();
    tinystl::shared_ptr<Camera> camera = AddWithObject<Camera>(*scene);
    // A horizontal fov has to be converted through the aspect, which makes an empty target matter
    // for the angle as well as for the x scale.
    camera->fovType = CameraFovType::Horizontal;
    Place(*camera, {0.0f, 1.0f, 0.0f}, ke::Quaternion::FromAngleAxis(0.3f, {0.0f, 1.0f, 0.0f}));
    struct Case
    {
        const char* name;
        ke::Vector2Int targetSize;
        RectInt view;
    };
    // A plain width / height would give 0/0, 640/0 and 0/480 for these targets: NaN, infinity and
    // zero. The view rectangles are empty in the same directions, so mapping a screen point into
    // them meets a zero size too.
    const Case cases[] = {
        {"minimised window", {0, 0}, RectInt({0, 0}, {0, 0})},
        {"no height", {640, 0}, RectInt({10, 20}, {650, 20})},
        {"no width", {0, 480}, RectInt({10, 20}, {10, 500})},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        camera->OnBeforeRender(c.targetSize);
        for (int e = 0; e < 16; ++e)
            CHECK(std::isfinite(camera->GetViewProjectionMatrix()(e)));
        const Ray ray = camera->ScreenPointToRay({12.0f, 21.0f}, c.view);
        CHECK(std::isfinite(ray.dir.x));
        CHECK(std::isfinite(ray.dir.y));
        // This also covers dir.z, which has no check of its own: a NaN there would make the length
        // NaN, and that equals nothing.
        CHECK(ray.dir.Length() == Approx(1.0f).epsilon(1e-5));
    }
    scene->Term();
}

TEST_CASE("Enabled cameras are listed in enabling order, in edit-mode scenes too", "[render-scene][camera]")
{
    for (bool editMode : {false, true})
    {
        INFO("edit mode " << editMode);
        tinystl::shared_ptr<Scene> scene = MakeInitedScene(editMode);
        tinystl::shared_ptr<Camera> a = AddWithObject<Camera>(*scene);
        tinystl::shared_ptr<Camera> b = AddWithObject<Camera>(*scene);
        tinystl::shared_ptr<Camera> c = AddWithObject<Camera>(*scene);
        // The list is compared by pointer identity and in order, since the choice of the main
        // camera depends on which one comes first.
        CHECK(std::vector<Camera*>(scene->cameras.begin(), scene->cameras.end()) ==
              std::vector<Camera*>{a.get(), b.get(), c.get()});
        b->SetEnabled(false);
        CHECK(std::vector<Camera*>(scene->cameras.begin(), scene->cameras.end()) ==
              std::vector<Camera*>{a.get(), c.get()});
        // Disabling a camera that was never listed, or b a second time, must leave the other
        // entries alone.
        Camera stray;
        stray.OnDisable();
        b->OnDisable();
        CHECK(std::vector<Camera*>(scene->cameras.begin(), scene->cameras.end()) ==
              std::vector<Camera*>{a.get(), c.get()});
        scene->Term();
        // Term has to empty the list even though a, b and c still keep their cameras alive here.
        CHECK(scene->cameras.empty());
    }
}

TEST_CASE("The main camera is the first enabled one not tagged as the editor's", "[render-scene][camera]")
{
    struct Case
    {
        const char* name;
        std::vector<const char*> tags;
        int disabled;  // index of a camera to disable, or -1
        int expected;  // index of the main camera, or -1 for none
    };
    // The editor's camera is passed over while another enabled one exists, so the first row
    // expects index 1, but it is returned when it is the sole camera. With index 0 disabled, the
    // choice moves on to 1.
    const Case cases[] = {
        {"editor camera first", {"EditorCamera", "player", "other"}, -1, 1},
        {"only an editor camera", {"EditorCamera"}, -1, 0},
        {"plain cameras: the first", {"a", "b"}, -1, 0},
        {"a disabled camera is no candidate", {"a", "b"}, 0, 1},
        {"no cameras", {}, -1, -1},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        // Each row gets a new scene, so cameras from earlier rows can't become candidates.
        tinystl::shared_ptr<Scene> scene = MakeInitedScene();
        std::vector<tinystl::shared_ptr<Camera>> cameras;
        for (const char* tag : c.tags)
            cameras.push_back(AddWithObject<Camera>(*scene, tag));
        if (c.disabled >= 0)
            cameras[c.disabled]->SetEnabled(false);
        const tinystl::shared_ptr<Camera> main = Camera::GetMain(scene);
        if (c.expected < 0)
            CHECK_FALSE(main);
        else
            CHECK(main.get() == cameras[c.expected].get());
        scene->Term();
    }
    // A null scene is accepted and gives a null camera, the same answer as a scene without
    // cameras.
    CHECK_FALSE(Camera::GetMain(tinystl::shared_ptr<Scene>()));
}
