/*
 * Copies a game object's pose into the single OpenAL listener on each Update, reading position,
 * forward and up from columns of the transform's matrix. It does nothing while audioInited is
 * false.
 */
#include "KEngine/Audio/AudioListenerComponent.h"

#include "KEngine/Audio/AudioSystem.h"
#include "KEngine/Logging.h"
#include "KEngine/Transform.h"

static TypeRegistrator audioListenerComponentTypeRegistrator(AudioListenerComponent::TypeOf());

ReflectedTypeBase* AudioListenerComponent::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<AudioListenerComponent>(staticType, "AudioListenerComponent", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<AudioListenerComponent, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, true);
        ReflectUtils::AddVar(t, "gain", &AudioListenerComponent::gain);
    });
}

void AudioListenerComponent::Update()
{
    if (!audioInited)
        return;
    const tinystl::shared_ptr<Transform> transform = audio::TransformOf(*this);
    if (!transform)
    {
        Log(LogLevel::Error, "no transform");
        return;
    }
    const ke::Matrix4& matrix = transform->GetMatrix();
    const ke::Vector3 position = audio::Xyz(matrix.GetColumn(3));
    const ke::Vector3 forward = audio::Xyz(matrix.GetColumn(2));
    const ke::Vector3 up = audio::Xyz(matrix.GetColumn(1));
    if (audio::IsFinite(position))
        alListener3f(AL_POSITION, position.x, position.y, position.z);
    alListenerf(AL_GAIN, audio::SafeGain(gain));
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    // Both axes go to OpenAL in one call, so a value that is not finite in either keeps the whole
    // previous orientation.
    if (audio::IsFinite(forward) && audio::IsFinite(up))
    {
        // An object with unturned axes gives (0, 0, -1) and (0, 1, 0), the same orientation that
        // AudioSystemInternal::Init sets.
        const ALfloat orientation[6] = {-forward.x, -forward.y, -forward.z, up.x, up.y, up.z};
        alListenerfv(AL_ORIENTATION, orientation);
    }
}
