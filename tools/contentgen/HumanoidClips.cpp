/*
 * Builds the key poses of the zombie's and the survivor's clips from angles in degrees. Walking
 * and rolling sample a pose function at even phases of a circle, while the attack, the death and
 * the idle clip list their keys one by one. Poses are mostly made by starting from a base pose and
 * setting some bones again. Pose::Set replaces all three angles of a bone, so a later call wins
 * and has to repeat any base angle it wants to keep. The resulting vectors are in the form
 * MakeHumanoidClip takes.
 */
#include "HumanoidClips.h"

#include <algorithm>
#include <cmath>

namespace contentgen
{
    namespace
    {
        constexpr float kTwoPi = 6.28318530718f;

        // A looping cycle of segments + 1 keys; the last repeats the first exactly.
        template<typename PoseAt>
        std::vector<KeyPose> Cycle(float length, int segments, PoseAt poseAt)
        {
            // With length 1 and 8 segments the keys fall at 0, 0.125 and so on to 0.875, and a
            // ninth at 1. That one copies the first pose instead of calling poseAt(kTwoPi), since
            // the sine of a rounded two pi is not exactly 0 and the loop would not close exactly.
            // segments must be at least 1, or there is no front key to copy.
            std::vector<KeyPose> keys;
            for (int k = 0; k < segments; ++k)
                keys.push_back({length * float(k) / float(segments), poseAt(kTwoPi * float(k) / float(segments))});
            keys.push_back({length, keys.front().pose});
            return keys;
        }

        // The arms held out in front, the head hanging to one side.
        void ZombieReach(Pose& pose)
        {
            pose.Set(Bone::Spine, 8).Set(Bone::Chest, 12).Set(Bone::Head, 6, 0, 14);
            pose.Set(Bone::LeftUpperArm, -82, 0, 6).Set(Bone::RightUpperArm, -76, 0, -10);
            pose.Set(Bone::LeftLowerArm, -12).Set(Bone::RightLowerArm, -20);
        }

        // One full stride for phase 0 to two pi. At a quarter of it s is 1: the left thigh is
        // forward at -28 degrees and the right one back at 20.
        Pose ZombieStride(float phase)
        {
            const float s = std::sin(phase), c = std::cos(phase);
            Pose pose;
            ZombieReach(pose);
            // The absolute value makes the hips dip twice per stride, by 0.04 whenever the legs
            // are furthest apart.
            pose.hipsOffset[1] = -0.04f * std::fabs(s);
            // The hips' turn is taken back further up: at s = 1 the Y angles are -8, 4 and 5 for
            // hips, spine and chest, so the shoulders stay within about a degree of straight
            // ahead.
            pose.Set(Bone::Hips, 0, -8 * s, 4 * s);
            pose.Set(Bone::Spine, 8, 4 * s, 0);
            pose.Set(Bone::Chest, 12 + 3 * std::sin(2 * phase), 5 * s, -3 * s);
            pose.Set(Bone::Head, 6, 0, 14 + 4 * c);
            pose.Set(Bone::LeftUpperArm, -82 + 8 * s, 0, 6).Set(Bone::RightUpperArm, -76 - 8 * s, 0, -10);
            pose.Set(Bone::LeftLowerArm, -12 + 5 * c).Set(Bone::RightLowerArm, -20 - 5 * c);
            // The right leg drags: a shorter swing and less knee.
            pose.Set(Bone::LeftUpperLeg, -28 * s).Set(Bone::RightUpperLeg, 20 * s);
            // The knee bends further only while its thigh swings forward, which is when c is
            // positive for the left leg and negative for the right. At phase 0 the left knee is at
            // 48 degrees and the right at 6; half a stride later they are at 6 and 32.
            pose.Set(Bone::LeftLowerLeg, 6 + 42 * std::max(0.0f, c)).Set(Bone::RightLowerLeg, 6 + 26 * std::max(0.0f, -c));
            return pose;
        }

        Pose ZombieFlail(float phase)
        {
            const float s = std::sin(phase), c = std::cos(phase);
            Pose pose;
            // The head runs one radian ahead of the spine, so the two don't rock in unison.
            pose.Set(Bone::Spine, 30 + 8 * s).Set(Bone::Chest, 25).Set(Bone::Head, 25 + 10 * std::sin(phase + 1));
            pose.Set(Bone::LeftUpperArm, -110 + 45 * s, 0, 35 + 20 * c).Set(Bone::RightUpperArm, -110 - 45 * s, 0, -35 - 20 * c);
            pose.Set(Bone::LeftLowerArm, -50 + 25 * c).Set(Bone::RightLowerArm, -50 - 25 * c);
            pose.Set(Bone::LeftUpperLeg, -60 + 30 * s).Set(Bone::RightUpperLeg, -60 - 30 * s);
            // Thigh and knee work together: at s = -1 the left leg is tucked up at -90 and 100
            // degrees, at s = 1 it reaches out at -30 and 40.
            pose.Set(Bone::LeftLowerLeg, 70 - 30 * s).Set(Bone::RightLowerLeg, 70 + 30 * s);
            return pose;
        }

        // Feet apart, the left one forward, for the attack.
        Pose ZombieStance()
        {
            Pose pose;
            ZombieReach(pose);
            pose.Set(Bone::LeftUpperLeg, -15).Set(Bone::LeftLowerLeg, 12);
            pose.Set(Bone::RightUpperLeg, 12).Set(Bone::RightLowerLeg, 8);
            return pose;
        }

        // Sprawled face down once the corpse's body has tipped forward onto its front (see
        // ZombieDeadKeys): straight along the model's up axis, the front brought down to the
        // ground, one arm above the head, the head turned onto its cheek.
        Pose ZombieSprawl()
        {
            Pose pose;
            pose.hipsOffset[2] = zombieCorpseDrop;
            pose.Set(Bone::Head, 0, 75, 0);
            // Raised past the head, a negative Z angle spreads the left arm outwards.
            pose.Set(Bone::LeftUpperArm, -170, 0, -40).Set(Bone::LeftLowerArm, 10);
            // This arm still hangs beside the body, where a negative Z angle spreads a right limb
            // outwards.
            pose.Set(Bone::RightUpperArm, -15, 0, -28).Set(Bone::RightLowerArm, -20);
            pose.Set(Bone::LeftUpperLeg, 2, 0, 10).Set(Bone::RightUpperLeg, 0, 0, -6);
            pose.Set(Bone::LeftLowerLeg, 4).Set(Bone::RightLowerLeg, 22);
            return pose;
        }
    }

    std::vector<KeyPose> ZombieWalkKeys()
    {
        return Cycle(zombieWalkLength, 8, ZombieStride);
    }

    std::vector<KeyPose> ZombieRollKeys()
    {
        return Cycle(zombieRollLength, 8, ZombieFlail);
    }

    std::vector<KeyPose> ZombieAttackKeys()
    {
        // Each key starts from the stance and sets only the upper body again, so the feet stay
        // planted through the whole attack.
        const Pose stance = ZombieStance();
        Pose windUp = stance, blow = stance, follow = stance;
        windUp.Set(Bone::Spine, -2).Set(Bone::Chest, -12).Set(Bone::Head, -12, 0, 8);
        windUp.SetPair(Bone::LeftUpperArm, Bone::RightUpperArm, -165, 0, 12);
        windUp.SetPair(Bone::LeftLowerArm, Bone::RightLowerArm, -30);
        blow.hipsOffset[1] = -0.06f;
        blow.Set(Bone::Spine, 18).Set(Bone::Chest, 28).Set(Bone::Head, 15, 0, 8);
        blow.SetPair(Bone::LeftUpperArm, Bone::RightUpperArm, -35, 0, 4);
        blow.SetPair(Bone::LeftLowerArm, Bone::RightLowerArm, -5);
        // Replaces the stance copied above: the follow-through keeps the blow's lowered hips,
        // spine and head, and only chest and arms go on.
        follow = blow;
        follow.Set(Bone::Chest, 30);
        follow.SetPair(Bone::LeftUpperArm, Bone::RightUpperArm, -25, 0, 4);
        // Times must rise, so zombieAttackBlow has to stay between 0.2 and 0.5. From wind-up to
        // blow the upper arms swing 130 degrees, from -165 to -35, in 0.2 seconds.
        return {{0, stance}, {0.2f, windUp}, {zombieAttackBlow, blow}, {0.5f, follow}, {zombieAttackLength, stance}};
    }

    std::vector<KeyPose> ZombieDeadKeys()
    {
        // The blow: head and arms thrown back, the knees giving way.
        Pose hit = ZombieStride(0);
        // What isn't set again here stays as in the walk's first key, such as the spine's lean of
        // 8 degrees.
        hit.hipsOffset[1] = -0.05f;
        hit.Set(Bone::Chest, -10).Set(Bone::Head, -20, 0, 10);
        hit.SetPair(Bone::LeftUpperArm, Bone::RightUpperArm, -150, 0, 30);
        hit.SetPair(Bone::LeftLowerArm, Bone::RightLowerArm, -20);
        hit.SetPair(Bone::LeftUpperLeg, Bone::RightUpperLeg, -15);
        hit.SetPair(Bone::LeftLowerLeg, Bone::RightLowerLeg, 25);

        // Going down: the arms reach out to break the fall.
        Pose falling;
        falling.hipsOffset[1] = -0.05f;
        falling.hipsOffset[2] = 0.15f;
        falling.Set(Bone::Chest, 8).Set(Bone::Head, -15, 20, 0);
        falling.SetPair(Bone::LeftUpperArm, Bone::RightUpperArm, -120, 0, 25);
        falling.SetPair(Bone::LeftLowerArm, Bone::RightLowerArm, -15);
        falling.SetPair(Bone::LeftUpperLeg, Bone::RightUpperLeg, -10, 0, 5);
        falling.SetPair(Bone::LeftLowerLeg, Bone::RightLowerLeg, 30);

        const Pose sprawl = ZombieSprawl();
        Pose landing = sprawl;
        // Nine tenths of the way down, 0.423 of 0.47; the last tenth settles between this key and
        // the sprawl.
        landing.hipsOffset[2] = zombieCorpseDrop * 0.9f;
        landing.Set(Bone::Head, -10, 40, 0);
        landing.Set(Bone::LeftUpperArm, -150, 0, -20).Set(Bone::RightUpperArm, -60, 0, -30);
        // The clip starts on the walk's first pose. The sprawl is keyed twice, at 0.8 and 3600.8
        // seconds, so interpolating between equal poses holds the body still.
        return {{0, ZombieStride(0)}, {0.15f, hit},   {0.45f, falling}, {0.68f, landing},
                {zombieFallLength, sprawl}, {zombieDeadLength, sprawl}};
    }

    Pose SurvivorHoldPose()
    {
        Pose pose;
        // The chest turned a little to the right brings the left hand under the gun.
        pose.Set(Bone::Chest, 2, -15, 0);
        // Arm angles add to the chest's turn of -15: the right arm ends up about 7 degrees off
        // straight ahead, the left about -55, reaching across to the right.
        pose.Set(Bone::RightUpperArm, -86, 22, 0).Set(Bone::RightLowerArm, -4);
        pose.Set(Bone::LeftUpperArm, -84, -40, 0).Set(Bone::LeftLowerArm, -12);
        pose.Set(Bone::LeftUpperLeg, -6).Set(Bone::LeftLowerLeg, 6);
        pose.Set(Bone::RightUpperLeg, 6).Set(Bone::RightLowerLeg, 4);
        return pose;
    }

    std::vector<KeyPose> SurvivorIdleKeys()
    {
        // Five keys half a second apart. Both tables begin and end on the same value, which is
        // what closes the loop.
        const float headTurn[5] = {0, 8, 0, -8, 0};
        const float breath[5] = {0, 1.5f, 3, 1.5f, 0};
        std::vector<KeyPose> keys;
        for (int k = 0; k < 5; ++k)
        {
            Pose pose = SurvivorHoldPose();
            pose.hipsOffset[1] = -0.005f * breath[k];
            // The 2, -15, -86, 22, -84 and -40 here repeat SurvivorHoldPose, so a change to that
            // pose has to be made here too.
            pose.Set(Bone::Chest, 2 + breath[k], -15, 0);
            // The head tilts back by as much as the chest leans forward, which keeps the gaze
            // level while breathing.
            pose.Set(Bone::Head, -breath[k], headTurn[k], 0);
            pose.Set(Bone::RightUpperArm, -86 + breath[k], 22, 0);
            pose.Set(Bone::LeftUpperArm, -84 + breath[k], -40, 0);
            keys.push_back({survivorIdleLength * float(k) / 4, pose});
        }
        return keys;
    }
}
