#pragma once
// The key poses of the humanoid's clips. Clips loop, so each ends on the pose
// it starts with, except "Dead", which holds its last pose for an hour.

#include "HumanoidRig.h"

namespace contentgen
{
    constexpr float zombieWalkLength = 1.0f;
    constexpr float zombieRollLength = 1.0f;
    constexpr float zombieAttackLength = 0.7f;
    constexpr float zombieAttackBlow = 0.4f;  // the arms come down on the target
    constexpr float zombieFallLength = 0.8f;
    constexpr float zombieDeadLength = zombieFallLength + 3600.0f;
    constexpr float survivorIdleLength = 2.0f;
    // How far "Dead" moves the body along the model's forward axis: at death the game moves
    // the corpse's centre of mass a unit forward, so its body (a sphere of radius 0.45 centred
    // 0.45 above the model's origin) tips forward onto the model's front and the model's
    // forward axis points down. The drop brings the front of the chest onto the ground.
    constexpr float zombieCorpseDrop = 0.335f;

    // A lurching walk with the arms held out in front.
    std::vector<KeyPose> ZombieWalkKeys();
    // Lying over: curled up, arms and legs flailing.
    std::vector<KeyPose> ZombieRollKeys();
    // Both arms raised, then brought down at the blow.
    std::vector<KeyPose> ZombieAttackKeys();
    // Hit, the knees giving way, then sprawled face down on the tipped body, the pose held.
    std::vector<KeyPose> ZombieDeadKeys();

    // The survivor's rest pose: a pistol held out in the right hand, the left hand under it.
    Pose SurvivorHoldPose();
    // Breathing and glancing about, around the hold pose.
    std::vector<KeyPose> SurvivorIdleKeys();
}
