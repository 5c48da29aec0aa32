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
    // How far "Dead" moves the body along the model's forward axis. At death the game moves the
    // corpse's centre of mass a unit forward, so its sphere tips forward onto the model's front
    // and the model's forward axis points down. For the zombies' sphere (radius 0.65 centred
    // 0.65 above the model's origin, 0.9 times that at death) the drop brings the front of the
    // chest (0.115 in front of the joints) onto the ground: 0.585 - 0.115.
    constexpr float zombieCorpseDrop = 0.47f;

    // A lurching walk with the arms held out in front.
    std::vector<KeyPose> ZombieWalkKeys();
    // Fallen over: curled up, arms and legs flailing.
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
