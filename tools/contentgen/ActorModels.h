#pragma once
// The actors and props: the zombie and the survivor (one blocky body skinned
// to the humanoid skeleton, textured from the actors' atlas), the grenade and
// the pickups (textured from the props' atlas). Each model is one mesh with
// one material, so one MeshRenderer shows it.
//
// Actors: node 0 is the skinned mesh ("Zombie", "Survivor"), nodes 1 to 12 the
// bones in Bone order; their materials are "ZombieSkin" and "SurvivorSkin". The
// props' meshes share the material "Props".

#include "GlbScene.h"

namespace contentgen
{
    // Clips "Walk", "Roll", "Attack" and "Dead"; the first zombie texture.
    GlbScene ZombieScene();
    // A pistol in the right hand, held out in the rest pose; the clip "Idle".
    GlbScene SurvivorScene();
    // About 0.2 high, standing on y = 0.
    GlbScene GrenadeScene();
    // Resting on y = 0, the barrel along +Z.
    GlbScene RiflePickupScene();
    GlbScene ShotgunPickupScene();
    // A small crate with two grenades on its lid.
    GlbScene GrenadeBoxScene();
}
