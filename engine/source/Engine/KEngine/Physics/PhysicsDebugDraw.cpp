/*
 * Draws a physics world's collision shapes by lending Bullet a temporary drawer that passes each
 * line to the engine's debug drawing.
 */
#include "KEngine/Physics/PhysicsDebugDraw.h"

#include <btBulletDynamicsCommon.h>
#include "KEngine/Dbg.h"
#include "KEngine/Logging.h"
#include "KEngine/Physics/BulletConversions.h"

namespace
{
    // Forwards Bullet's debug lines to the engine's debug drawing.
    class DbgLineDrawer final : public btIDebugDraw
    {
    public:
        // Bullet's default drawing of other primitives breaks down into lines, so this override is
        // enough for wireframes. Its colors carry no alpha, hence the fixed 1.
        void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override
        {
            Dbg::DrawLine(FromBullet(from), FromBullet(to), Color(color.x(), color.y(), color.z(), 1.0f));
        }
        void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
        void reportErrorWarning(const char* warning) override { Log(LogLevel::Warning, "Physics debug drawing: %s", warning); }
        void draw3dText(const btVector3&, const char*) override {}
        void setDebugMode(int mode) override { debugMode = mode; }
        int getDebugMode() const override { return debugMode; }

    private:
        // Bullet asks for this mode to decide what to draw; wireframe alone leaves contact points
        // out.
        int debugMode = DBG_DrawWireframe;
    };
}

void Physics::DrawShapes(btDiscreteDynamicsWorld& world)
{
    DbgLineDrawer drawer;
    world.setDebugDrawer(&drawer);
    world.debugDrawWorld();
    // The drawer lives on this function's stack, so the world must not keep the pointer. Any
    // drawer set earlier is not restored.
    world.setDebugDrawer(nullptr);
}
