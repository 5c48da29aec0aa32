// Named buttons and axes, their stored form and the enum types behind the keys.
#include "InputTestSupport.h"

#include "KEngine/Input/InputSettings.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/SerializationContext.h"

#include <kyaml/kyaml.h>

namespace
{
    // Keys are stored as numbers: keyboard 29, 8, 9, 4 and 22 are Z, E, F, A and S, mouse 1 is the
    // right button, gamepad 10 the right shoulder, 0 south and 1 east. The odd entries are
    // deliberate cases: "use" is mapped twice, "idle" has no keys, and "balance" has the same key
    // on both sides.
    const char* const mappingsAsset = R"(InputSettings$0:
  buttons:
    - name: fire
      keyboardKeys: [29]
      mouseKeys: [1]
      gamepadKeys: [10]
    - name: idle
    - name: use
      keyboardKeys: [8]
    - name: use
      keyboardKeys: [9]
  axis:
    - name: balance
      positiveKeyboardKeys: [4]
      negativeKeyboardKeys: [4]
    - name: forward
      positiveKeyboardKeys: [4, 22]
    - name: pad
      positiveGamepadKeys: [0]
      negativeGamepadKeys: [1]
    - name: stick
      positiveGamepadAxis: [0]
    - name: invertedStick
      negativeGamepadAxis: [0]
    - name: idle
)";

    // Everything held in one frame; released again by Release.
    struct Held
    {
        // Every argument has a default, so a case lists only the leading parts it needs and the
        // rest stay released. {{}, 4} is no key and mouse mask 4.
        Held(std::vector<SDL_Scancode> heldKeys = {}, uint32_t mask = 0, std::vector<int> pads = {}, int16_t stick = 0)
            : keys(std::move(heldKeys)), mouseMask(mask), gamepadButtons(std::move(pads)), leftX(stick)
        {
        }

        std::vector<SDL_Scancode> keys;
        // One bit per button in SDL's order, so 1 is left, 2 is middle and 4 is right. This is not
        // the order of the button numbers, where right is 1 and middle is 2.
        uint32_t mouseMask = 0;
        std::vector<int> gamepadButtons;
        int16_t leftX = 0;
    };

    // Keys travel as SDL events, while mouse, gamepad buttons and stick are set as device state
    // that the tick reads. Call it again with the same `held` and down = false to release. Mouse
    // mask and stick are overwritten as a whole on each call, so whatever a test set there before
    // is lost.
    void Hold(InputEngine& input, const Held& held, bool down)
    {
        for (SDL_Scancode key : held.keys)
            InputEngine::PushKey(key, down);
        input.devices.mouseMask = down ? held.mouseMask : 0;
        for (int button : held.gamepadButtons)
            input.devices.buttons[size_t(button)] = down;
        input.devices.axes[0] = down ? held.leftX : 0;
        input.Tick(1);
    }

    // Only for enum types, since the cast is unchecked. Values widen to 64 bits unsigned, so an
    // entry of -1 comes out as uint64_t(-1). The name is built from pointer and length, without
    // relying on a terminating zero.
    std::vector<std::pair<uint64_t, std::string>> Entries(ReflectedTypeBase* type)
    {
        std::vector<std::pair<uint64_t, std::string>> entries;
        for (const EnumEntry& entry : static_cast<ReflectedTypeEnumBase*>(type)->GetEnumEntries())
            entries.push_back({entry.value, std::string(entry.name.data(), entry.name.size())});
        return entries;
    }

    // Names come in the order the type lists its fields, so comparing the result also pins that
    // order.
    std::vector<std::string> FieldNames(const ReflectedTypeBase* type)
    {
        std::vector<std::string> names;
        for (const ReflectedField& field : type->fields)
            names.push_back(field.name.c_str());
        return names;
    }

    template <class T>
    std::vector<T> Std(const ke::vector<T>& values)
    {
        return std::vector<T>(values.begin(), values.end());
    }

    // Reads into an existing object, so fields the text doesn't name can be checked for keeping
    // their value. Text that fails to parse ends the test before anything is deserialized.
    template <class T>
    void ReadYaml(T& value, const char* text)
    {
        kyaml::Tree tree;
        REQUIRE(kyaml::Parse(tree, text));
        SerializationContext reader(tree.Root());
        T::TypeOf()->Deserialize(reader, &value);
    }
}

TEST_CASE("Named buttons are down while any of their keys, mouse buttons or gamepad buttons is held")
{
    InputEngine input(mappingsAsset);
    struct Case
    {
        const char* what;
        Held held;
        bool fire;
        bool use;
    };
    // "use" expects true for E, for F and for both, because mappings of one name are combined
    // rather than the first or last one winning.
    const Case cases[] = {
        {"nothing", {}, false, false},
        {"its key", {{SDL_SCANCODE_Z}}, true, false},
        {"another key", {{SDL_SCANCODE_X}}, false, false},
        {"its mouse button (right)", {{}, 4}, true, false},
        {"another mouse button (left)", {{}, 1}, false, false},
        {"its gamepad button", {{}, 0, {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER}}, true, false},
        {"key and gamepad button", {{SDL_SCANCODE_Z}, 0, {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER}}, true, false},
        {"the first of two mappings of one name", {{SDL_SCANCODE_E}}, false, true},
        {"the second of them", {{SDL_SCANCODE_F}}, false, true},
        {"both of them", {{SDL_SCANCODE_E, SDL_SCANCODE_F}}, false, true},
    };
    for (const Case& c : cases)
    {
        INFO(c.what);
        Hold(input, c.held, true);
        CHECK(Input::GetButton("fire") == c.fire);
        // Each case starts with everything released, so whatever is held now was also pressed now,
        // and the down edge must equal the held state.
        CHECK(Input::GetButtonDown("fire") == c.fire);
        CHECK(Input::GetButton("use") == c.use);
        CHECK(Input::GetButtonDown("use") == c.use);
        CHECK_FALSE(Input::GetButtonUp("use"));
        CHECK_FALSE(Input::GetButton("idle"));
        Hold(input, c.held, false);
        CHECK_FALSE(Input::GetButton("fire"));
        // Only a button that was down can be released, so the up edge is expected exactly where
        // the case held it: holding X leaves "fire" without any edge.
        CHECK(Input::GetButtonUp("fire") == c.fire);
        CHECK(Input::GetButtonUp("use") == c.use);
    }
}

TEST_CASE("Named axes add their held keys and mapped sticks, clamped to [-1, 1]")
{
    InputEngine input(mappingsAsset);
    // What a centred stick reads. The expected values fit -32768..32767 spread evenly over -1..1:
    // the raw 0 lies 32768 / 65535 along the range, and twice that minus 1 is 1 / 65535, not zero.
    constexpr float rest = 1.0f / 65535.0f;
    struct Case
    {
        const char* what;
        Held held;
        const char* axis;
        float value;
    };
    // The key cases trace the sum and the clamp. A counts +1 and -1 on "balance" and gives 0; A
    // and S together make 2 on "forward", which is clamped to 1. South and east cancel on "pad". A
    // stick listed as negative is subtracted, so even its rest value changes sign.
    const Case cases[] = {
        {"one key both positive and negative", {{SDL_SCANCODE_A}}, "balance", 0.0f},
        {"two positive keys", {{SDL_SCANCODE_A, SDL_SCANCODE_S}}, "forward", 1.0f},
        {"one positive key", {{SDL_SCANCODE_S}}, "forward", 1.0f},
        {"nothing held", {}, "forward", 0.0f},
        {"positive gamepad button", {{}, 0, {SDL_GAMEPAD_BUTTON_SOUTH}}, "pad", 1.0f},
        {"both gamepad buttons", {{}, 0, {SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_EAST}}, "pad", 0.0f},
        {"negative gamepad button", {{}, 0, {SDL_GAMEPAD_BUTTON_EAST}}, "pad", -1.0f},
        {"stick fully left", {{}, 0, {}, -32768}, "stick", -1.0f},
        {"stick fully right", {{}, 0, {}, 32767}, "stick", 1.0f},
        {"stick at rest", {}, "stick", rest},
        {"stick fully right, subtracted", {{}, 0, {}, 32767}, "invertedStick", -1.0f},
        {"stick at rest, subtracted", {}, "invertedStick", -rest},
        {"no keys at all", {{SDL_SCANCODE_A}, 7, {SDL_GAMEPAD_BUTTON_SOUTH}, 32767}, "idle", 0.0f},
    };
    for (const Case& c : cases)
    {
        INFO(c.what);
        Hold(input, c.held, true);
        // The absolute margin matters near zero, where a relative tolerance shrinks to nothing. At
        // 1e-7 it is still far below the rest value of about 1.5e-5, so a resting stick is not
        // mistaken for an exact 0.
        CHECK(Input::GetAxis(c.axis) == Approx(c.value).margin(1e-7));
        // Released between cases, or a key would leak into the next one's sum.
        Hold(input, c.held, false);
    }
}

TEST_CASE("Unknown button and axis names warn on every call and read as released")
{
    InputEngine input(mappingsAsset);
    LogCapture log;
    CHECK_FALSE(Input::GetButton("jump"));
    CHECK_FALSE(Input::GetButtonDown("jump"));
    CHECK(Input::GetAxis("strafe") == 0.0f);
    // Two calls, two lines: the warning is not limited to the first use of a name.
    CHECK(log.LinesStartingWith({"Unknown button name: jump"}).size() == 2);
    CHECK(log.Contains("Unknown axis name: strafe"));
    // A name used by a mapping is known after the first frame.
    CHECK(Input::GetAxis("forward") == 0.0f);
    CHECK_FALSE(log.Contains("Unknown axis name: forward"));
}

TEST_CASE("Stored keys out of range are named with their mapping at load and never read as held")
{
    // 3, 26 and 6 are the first numbers past their ranges, and 600 lies beyond the last key
    // number, 511. The valid 29 (Z) shares a list with 600, to show that one bad entry doesn't
    // cost the mapping its good ones.
    const char* const outOfRangeAsset = R"(InputSettings$0:
  buttons:
    - name: fire
      keyboardKeys: [600, 29]
      mouseKeys: [3]
      gamepadKeys: [26]
  axis:
    - name: steer
      negativeGamepadAxis: [6]
)";
    {
        // Created before the engine, because the messages are written while the settings load.
        LogCapture log;
        InputEngine input(outOfRangeAsset);
        const char* const expected[] = {
            "Input mapping 'fire' in settings.asset: mouseKeys holds 3, outside 0..2; it is ignored",
            "Input mapping 'fire' in settings.asset: keyboardKeys holds 600, outside 0..511; it is ignored",
            "Input mapping 'fire' in settings.asset: gamepadKeys holds 26, outside 0..25; it is ignored",
            "Input mapping 'steer' in settings.asset: negativeGamepadAxis holds 6, outside 0..5; it is ignored",
        };
        for (const char* line : expected)
            CHECK(log.Contains(line));

        // All three mouse buttons are held, so the ignored entry 3 would show if it were taken for
        // one of them.
        input.devices.mouseMask = 7;
        input.Tick(1);
        CHECK_FALSE(Input::GetButton("fire"));
        CHECK(Input::GetAxis("steer") == 0.0f);
        // The valid key of the same mapping still works.
        Hold(input, Held({SDL_SCANCODE_Z}), true);
        // Hold also set the mouse mask back to 0, so Z alone turns "fire" on.
        CHECK(Input::GetButton("fire"));
    }

    // The counterpart: a settings file with only valid keys must load without any such message.
    // The capture again comes before the engine.
    LogCapture validLog;
    InputEngine valid(mappingsAsset);
    CHECK_FALSE(validLog.Contains("Input mapping"));
}

TEST_CASE("Mappings store every key as its number")
{
    InputButtonMapping mapping;
    ReadYaml(mapping, "name: move\nkeyboardKeys: [4, 22]\nmouseKeys: [2]\ngamepadKeys: [3]\n");
    CHECK(mapping.name == ke::string("move"));
    CHECK(Std(mapping.keyboardKeys) == std::vector<SDL_Scancode>{SDL_SCANCODE_A, SDL_SCANCODE_S});
    CHECK(Std(mapping.mouseKeys) == std::vector<MouseButton>{MouseButton::Middle});
    CHECK(Std(mapping.gamepadKeys) == std::vector<SDL_GamepadButton>{SDL_GAMEPAD_BUTTON_NORTH});

    SerializationContext writer;
    // Writes the mapping out and reads it back, so the stored form is checked both as text and by
    // what it restores.
    InputButtonMapping::TypeOf()->Serialize(writer, &mapping);
    const ke::string text = writer.ToYamlString();
    INFO(text.c_str());
    InputButtonMapping back;
    ReadYaml(back, text.c_str());
    CHECK(Std(back.keyboardKeys) == Std(mapping.keyboardKeys));
    const std::string written(text.c_str());
    CHECK(written.find("22") != std::string::npos);
    // 22 is the key S, and a stored name would put a capital S in the text. The search covers the
    // whole text, so it works only while no field name and no value of this mapping contains that
    // letter.
    CHECK(written.find("S") == std::string::npos);

    // Absent keys keep their defaults.
    InputSettings settings;
    // Set by hand first, so the check at the end compares with a known value that reading the text
    // must leave alone.
    settings.forceTouchMode = false;
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, "buttons:\n  - name: fire\n"));
    InputSettings::TypeOf()->Deserialize(SerializationContext(tree.Root()), &settings);
    REQUIRE(settings.buttons.size() == 1);
    CHECK(settings.buttons[0].keyboardKeys.empty());
    CHECK(settings.axis.empty());
    CHECK_FALSE(settings.forceTouchMode);
}

TEST_CASE("Input types: fields, enum entries, script methods and registration order")
{
    // These lists are exact: adding, renaming or moving a field of the settings types means
    // changing them here too.
    CHECK(FieldNames(InputSettings::TypeOf()) == std::vector<std::string>{"buttons", "axis", "forceTouchMode"});
    CHECK(FieldNames(InputButtonMapping::TypeOf()) ==
          std::vector<std::string>{"name", "mouseKeys", "keyboardKeys", "gamepadKeys"});
    CHECK(FieldNames(InputAxisMapping::TypeOf()) ==
          std::vector<std::string>{"name", "positiveKeyboardKeys", "negativeKeyboardKeys", "positiveGamepadKeys",
                                   "negativeGamepadKeys", "positiveGamepadAxis", "negativeGamepadAxis"});

    const auto scancodes = Entries(GetReflectedType<SDL_Scancode>());
    REQUIRE(scancodes.size() > 100);
    CHECK(scancodes[0] == std::make_pair(uint64_t(0), std::string("Unknown")));
    CHECK(scancodes[1] == std::make_pair(uint64_t(SDL_SCANCODE_A), std::string("A")));
    // Starts at 2 because the first two entries are checked above; SDL has no name for scancode 0,
    // so "Unknown" couldn't pass the name comparison anyway. Strictly rising values also rule out
    // duplicates, and 512 is SDL's limit for scancodes.
    for (size_t i = 2; i < scancodes.size(); ++i)
    {
        INFO(scancodes[i].second);
        CHECK(scancodes[i].first > scancodes[i - 1].first);
        CHECK(scancodes[i].first < 512);
        CHECK(scancodes[i].second == SDL_GetScancodeName(SDL_Scancode(scancodes[i].first)));
    }
    const auto* scancodeType = static_cast<ReflectedTypeEnumBase*>(GetReflectedType<SDL_Scancode>());
    // Both calls must return a reference to the same table, so callers can keep it instead of
    // getting a fresh one each time.
    CHECK(&scancodeType->GetEnumEntries() == &scancodeType->GetEnumEntries());
    CHECK(scancodeType->SizeOf() == 4);

    const auto buttons = Entries(GetReflectedType<SDL_GamepadButton>());
    // 28 is the invalid entry, the 26 buttons 0..25 and the count entry. The leading invalid entry
    // shifts every index by one, so buttons[1] has the value 0. The axes below follow the same
    // pattern: 1 + 6 + 1 = 8, and axes[5] has the value 4.
    REQUIRE(buttons.size() == 28);
    CHECK(buttons.front() == std::make_pair(uint64_t(-1), std::string("SDL_GAMEPAD_BUTTON_INVALID")));
    CHECK(buttons[1] == std::make_pair(uint64_t(0), std::string("SDL_GAMEPAD_BUTTON_SOUTH")));
    CHECK(buttons.back() == std::make_pair(uint64_t(26), std::string("SDL_GAMEPAD_BUTTON_COUNT")));
    const auto axes = Entries(GetReflectedType<SDL_GamepadAxis>());
    REQUIRE(axes.size() == 8);
    CHECK(axes[5] == std::make_pair(uint64_t(4), std::string("SDL_GAMEPAD_AXIS_LEFT_TRIGGER")));
    CHECK(Entries(GetReflectedType<MouseButton>()) ==
          std::vector<std::pair<uint64_t, std::string>>{{0, "Left"}, {1, "Right"}, {2, "Middle"}, {3, "Count"}});

    std::vector<std::string> methods;
    // Joins each method with its first argument's name only; a method without arguments ends in
    // "()".
    for (const ReflectedMethod& method : Input::TypeOf()->GetMethods())
        methods.push_back(std::string(method.name) + "(" + (method.argsCount > 0 ? method.args[0].name : "") + ")");
    CHECK(methods == std::vector<std::string>{"GetButtonDown(buttonName)", "GetButton(buttonName)",
                                              "GetButtonUp(buttonName)", "GetAxis(axisName)", "GetMousePosition()",
                                              "GetKeyDown(key)", "GetKeyUp(key)", "GetKey(key)",
                                              "GetGamepadKeyDown(key)", "GetGamepadKeyUp(key)", "GetGamepadKey(key)"});

    std::vector<std::string> registered;
    // The filter keeps the registration order, so the check shows the enums ahead of the mappings
    // that use them, and the mappings ahead of the settings that hold them. rfind with position 0
    // is a prefix test, so any newly registered type whose name starts with "Input" has to be
    // added to the list.
    for (ReflectedTypeBase* type : GameLibraryStaticStorage::Get().GetRegisteredTypes())
    {
        const std::string name = type->GetName();
        if (name == "SDL_Scancode" || name == "SDL_GamepadButton" || name == "SDL_GamepadAxis" ||
            name == "MouseButton" || name.rfind("Input", 0) == 0)
            registered.push_back(name);
    }
    CHECK(registered == std::vector<std::string>{"SDL_Scancode", "SDL_GamepadButton", "SDL_GamepadAxis", "MouseButton",
                                                 "InputButtonMapping", "InputAxisMapping", "InputSettings", "Input"});
}

TEST_CASE("Input and the debug text system register at their places among the engine's systems")
{
    std::vector<std::string> names;
    for (SystemRegistratorBase* registrator :
         static_cast<GameLibraryStaticStorageImpl&>(GameLibraryStaticStorage::Get()).systemRegistrators)
        names.push_back(registrator->systemName);
    // Gives the position in the registration order, or the length of the list for a name that
    // isn't there. The REQUIREs below rule that out for the two systems under test before
    // positions are compared.
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    REQUIRE(at("Input") < std::ptrdiff_t(names.size()));
    REQUIRE(at("UIDebugTextSystem") < std::ptrdiff_t(names.size()));
    // Directly before Graphics, not just somewhere ahead of it: a system registered between the
    // two fails here.
    CHECK(at("Input") + 1 == at("Graphics"));
    CHECK(at("Render") < at("Input"));
    CHECK(at("UIDebugTextSystem") < at("StringsStorageSystem"));
    CHECK(at("MeshColliderStorageSystem") < at("UIDebugTextSystem"));
}
