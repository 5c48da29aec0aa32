// The reader of input recordings, then what replay does with each usable step: every field the
// scene input reads is deserialized into its type, as the replay of a step does.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Input/InputRecordFile.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Reflect.h"
#include "KEngine/SerializationContext.h"
#include "kyaml/Error.h"
#include "kyaml/NodeRef.h"

namespace
{
    template <class T>
    void ReadField(const SerializationContext& step, const char* name)
    {
        const SerializationContext field = step.Child(ke::string_view(name));
        T value{};
        if (field.IsDefined())
            GetReflectedType<T>()->Deserialize(field, &value);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool registered = GameLibraryStaticStorage::Get().Init();
    (void)registered;
    kyaml::SetErrorHook([](const char*, size_t, kyaml::Location, void*) {});
    fuzz::MemoryFile file(fuzz::Text(data, size));
    kyaml::Tree tree;
    const InputRecordReadResult read = ReadInputRecord(file.Path().c_str(), tree);
    if (read.status == InputRecordStatus::Unreadable)
        return 0;
    kyaml::NodeRef item = tree.Root().FirstChild();
    for (size_t step = 0; step < read.usableSteps; ++step)
    {
        if (!item.Valid())
            abort();  // more usable steps than items
        const SerializationContext context(item);
        ReadField<float>(context, "mouseScrollY");
        ReadField<ke::Vector2>(context, "mouseDeltaPos");
        ReadField<ke::Vector2>(context, "mousePos");
        ReadField<uint32_t>(context, "mouseState");
        ReadField<bool>(context, "isTouchModeActive");
        ReadField<ke::vector<int>>(context, "justPressedButtons");
        ReadField<ke::vector<int>>(context, "justReleasedButtons");
        ReadField<ke::vector<int>>(context, "pressedButtons");
        item = item.NextSibling();
    }
    return 0;
}
