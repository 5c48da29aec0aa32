#include "KEngine/Input/GlobalInputsState.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <string>
#include <kyaml/Emit.h>
#include <kyaml/NodeRef.h>
#include <kyaml/Tree.h>
#include "KEngine/Input/InputRecordFile.h"
#include "KEngine/KMath.h"
#include "KEngine/Logging.h"
#include "KEngine/Reflect.h"
#include "KEngine/Scene.h"

static SceneSystemRegistrator<GlobalInputsState> globalInputsStateRegistrator("GlobalInputsState");
static TypeRegistrator globalInputsStateTypeRegistrator(GlobalInputsState::TypeOf());
static TypeRegistrator globalInputsDebugSettingsTypeRegistrator(GlobalInputsDebugSettings::TypeOf());

namespace
{
    // The record's folder, made when missing; false (with the reason logged) when it cannot be.
    bool EnsureRecordFolder(const char* folder)
    {
        struct stat info;
        if (stat(folder, &info) == 0)
        {
            if (S_ISDIR(info.st_mode))
                return true;
            Log(LogLevel::Error, "Input recording is off: '%s' is not a folder", folder);
            return false;
        }
        if (mkdir(folder, 0755) == 0 || errno == EEXIST)
            return true;
        Log(LogLevel::Error, "Input recording is off: the folder '%s' cannot be created (%s)", folder, strerror(errno));
        return false;
    }
}

ReflectedTypeBase* GlobalInputsState::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<GlobalInputsState>(staticType, "GlobalInputsState", [](ReflectedTypeBase*) {});
}

ReflectedTypeBase* GlobalInputsDebugSettings::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<GlobalInputsDebugSettings>(staticType, "GlobalInputsDebugSettings", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<GlobalInputsDebugSettings, Object>(t);
        ReflectUtils::AddVar(t, "stopAtFrame", &GlobalInputsDebugSettings::stopAtFrame);
        ReflectUtils::AddVar(t, "renderTimeScale", &GlobalInputsDebugSettings::renderTimeScale);
    });
}

GlobalInputsState::GlobalInputsState() = default;

GlobalInputsState::~GlobalInputsState()
{
    if (file != nullptr)
        fclose(file);
}

bool GlobalInputsState::Init()
{
    Random::SetSeed(0);
    return true;
}

void GlobalInputsState::Update()
{
    EndFrame();
    BeginFrame();
}

void GlobalInputsState::Term()
{
    if (file != nullptr)
        fclose(file);
    file = nullptr;
}

void GlobalInputsState::EndFrame()
{
    if (file == nullptr)
        return;
    if (isRecording)
    {
        currentFrameContext.FlushRequiestedToSerialize();
        const std::string text = kyaml::Emit(currentFrameContext.GetYamlNode());
        if (fputs(text.c_str(), file) < 0 || fflush(file) != 0)
        {
            Log(LogLevel::Error, "Input recording stopped: writing '%s' failed (%s)", recordPath, strerror(errno));
            Stop();
            return;
        }
    }
    currentFrame += 1;
}

void GlobalInputsState::BeginFrame()
{
    const tinystl::shared_ptr<Scene> owner = GetScene();
    if (isStopped || (owner && owner->IsInEditMode()) || (!isReading && !isRecordingRequested))
        return;
    if (file == nullptr && !(isReading ? OpenForReplay() : OpenForRecording()))
        return;
    if (isRecording)
    {
        currentFrameContext = SerializationContext();
        return;
    }
    if (currentFrame >= replaySteps)
    {
        Log(LogLevel::Log, "Replay of '%s' ended after %llu steps; live input from here on", recordPath,
            (unsigned long long)currentFrame);
        Stop();
        return;
    }
    // Items are visited in order: step to the next sibling instead of looking the index up.
    const kyaml::NodeRef item = currentFrame == 0 ? tree->Root().FirstChild() : currentFrameContext.GetYamlNode().NextSibling();
    currentFrameContext = SerializationContext(item);
}

bool GlobalInputsState::OpenForRecording()
{
    if (!EnsureRecordFolder(recordFolder))
    {
        Stop();
        return false;
    }
    file = fopen(recordPath, "wb");
    if (file == nullptr)
    {
        Log(LogLevel::Error, "Input recording is off: '%s' cannot be created (%s)", recordPath, strerror(errno));
        Stop();
        return false;
    }
    isRecording = true;
    return true;
}

bool GlobalInputsState::OpenForReplay()
{
    tree = tinystl::unique_ptr<kyaml::Tree>(new kyaml::Tree());
    const InputRecordReadResult read = ReadInputRecord(recordPath, *tree);
    // The handle marks the replay as running; the text was read above.
    file = read.status == InputRecordStatus::Unreadable ? nullptr : fopen(recordPath, "rb");
    if (file == nullptr)
    {
        Stop();
        return false;
    }
    replaySteps = read.usableSteps;
    wholeContext = SerializationContext(tree->Root());
    return true;
}

void GlobalInputsState::Stop()
{
    if (file != nullptr)
        fclose(file);
    file = nullptr;
    isStopped = true;
    isReading = false;
    isRecording = false;
    replaySteps = 0;
    currentFrameContext = SerializationContext();
    wholeContext = SerializationContext();
    tree = nullptr;
}

void GlobalInputsState::ReadOrWrite(const ke::string_view& name, void* value, ReflectedTypeBase* type)
{
    if (file == nullptr || type == nullptr || value == nullptr)
        return;
    if (isRecording)
    {
        SerializationContext item = currentFrameContext.Child(0);
        SerializationContext field = item.Child(name);
        type->Serialize(field, value);
        return;
    }
    const SerializationContext& item = currentFrameContext;
    if (!item.IsDefined())
        return;
    const SerializationContext field = item.Child(name);
    if (field.IsDefined())
        type->Deserialize(field, value);
}
