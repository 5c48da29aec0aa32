/*
 * Generates the actors' models, images and sounds in memory and appends them to the caller's list.
 * Models and images pass through one helper that takes empty bytes as failure and puts the path
 * and reason in the error text. The first failure stops the run, and what was appended before it
 * stays in the list.
 */
#include "ActorContent.h"

#include "ActorModels.h"
#include "ActorSounds.h"
#include "ActorTextures.h"
#include "GlbWriter.h"

namespace contentgen
{
    namespace
    {
        // The bytes are taken by value and moved into the list, so a large file is not copied
        // again. On failure the list is left as it was.
        bool AppendFile(std::vector<GeneratedFile>& files, const char* path, std::vector<uint8_t> bytes,
                        const std::string& failure, std::string& error)
        {
            if (bytes.empty())
            {
                error = std::string(path) + ": " + failure;
                return false;
            }
            files.push_back({path, std::move(bytes)});
            return true;
        }

        bool AppendModel(std::vector<GeneratedFile>& files, const char* path, const GlbScene& scene, std::string& error)
        {
            std::vector<uint8_t> bytes;
            std::string why;
            // A failed write may leave bytes behind; clearing them makes AppendFile take its
            // failure path, with the writer's reason as the text.
            if (!WriteGlb(scene, bytes, why))
                bytes.clear();
            return AppendFile(files, path, std::move(bytes), why, error);
        }

        bool AppendImage(std::vector<GeneratedFile>& files, const char* path, const Image& image, std::string& error)
        {
            return AppendFile(files, path, EncodePng(image), "the image does not encode", error);
        }

        struct SoundFile
        {
            const char* path;
            Sound sound;
        };
    }

    bool AddActorContent(std::vector<GeneratedFile>& files, std::string& error)
    {
        // The && chain fixes the file order and stops at the first failure, so a later call cannot
        // overwrite the error.
        const bool models = AppendModel(files, "models/zombie.glb", ZombieScene(), error) &&
                            AppendModel(files, "models/survivor.glb", SurvivorScene(), error) &&
                            AppendModel(files, "models/grenade.glb", GrenadeScene(), error) &&
                            AppendModel(files, "models/riflePickup.glb", RiflePickupScene(), error) &&
                            AppendModel(files, "models/shotgunPickup.glb", ShotgunPickupScene(), error) &&
                            AppendModel(files, "models/grenadeBox.glb", GrenadeBoxScene(), error);
        // Starting with models skips the images once a model has failed. Zombie image 0 is also
        // the one embedded in zombie.glb.
        const bool textures = models && AppendImage(files, "textures/zombie1.png", MakeZombieAlbedo(0), error) &&
                              AppendImage(files, "textures/zombie2.png", MakeZombieAlbedo(1), error) &&
                              AppendImage(files, "textures/zombie3.png", MakeZombieAlbedo(2), error) &&
                              AppendImage(files, "textures/survivor.png", MakeSurvivorAlbedo(), error) &&
                              AppendImage(files, "textures/stickBase.png", MakeStickBase(128), error) &&
                              AppendImage(files, "textures/stickKnob.png", MakeStickKnob(128), error);
        if (!textures)
            return false;
        // Reached only when the models and images are all in the list; from here on there is no
        // failing return.
        const SoundFile sounds[] = {
            {"sounds/pistolShot.wav", MakePistolShot(101)},
            {"sounds/rifleShot.wav", MakeRifleShot(102)},
            {"sounds/shotgunShot.wav", MakeShotgunShot(103)},
            {"sounds/footstep1.wav", MakeStep(111)},
            {"sounds/footstep2.wav", MakeStep(112)},
            {"sounds/footstep3.wav", MakeStep(113)},
            {"sounds/footstep4.wav", MakeStep(114)},
            {"sounds/zombieStep1.wav", MakeZombieStep(121)},
            {"sounds/zombieStep2.wav", MakeZombieStep(122)},
            {"sounds/zombieGroan1.wav", MakeGroan(131, 105.0f, 1.3f)},
            {"sounds/zombieGroan2.wav", MakeGroan(132, 82.0f, 1.7f)},
            {"sounds/grenadeExplosion.wav", MakeGrenadeExplosion(141)},
        };
        for (const SoundFile& file : sounds)
            files.push_back({file.path, EncodeWav(file.sound)});
        return true;
    }
}
