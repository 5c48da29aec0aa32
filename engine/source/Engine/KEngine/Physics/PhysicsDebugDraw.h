#pragma once
// Bullet's wireframe of a world's collision shapes, queued as debug lines (Dbg) for the frame.

class btDiscreteDynamicsWorld;

// The debug variable "dbg_drawPhysShapes": every scene's world queues its shapes each rendered
// frame while it is set.
extern bool dbg_drawPhysShapes;

namespace Physics
{
    // Queues the wireframe of every collision object of the world.
    void DrawShapes(btDiscreteDynamicsWorld& world);
}
