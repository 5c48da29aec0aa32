/*
 * Loads an input recording and works out how many of its leading steps can be replayed. The text
 * is read whole, its top-level items are located by line, and the parsed steps are then checked
 * one by one for the expected value shapes. A parse error makes it cut the text before the item
 * that failed and parse the rest again, while a bad value ends the count at its step. The outcome
 * goes to the caller as a status and a step count, and damage is logged with its place.
 */
#include "KEngine/Input/InputRecordFile.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <string_view>
#include <vector>
#include <kyaml/Error.h>
#include <kyaml/NodeRef.h>
#include <kyaml/Parse.h>
#include <kyaml/Scalar.h>
#include "KEngine/Logging.h"

namespace
{
    // The steps the recorder always writes; a last step without one of them was cut off.
    constexpr const char* alwaysWrittenKeys[] = {"mouseScrollY", "mouseDeltaPos", "mousePos", "mouseState",
                                                 "isTouchModeActive"};

    // Passed to the error hook as its user pointer; it also carries the hook that was installed
    // before, for passing errors on and for restoring it.
    struct FirstParseError
    {
        size_t line = 0;
        std::string message;
        kyaml::ErrorHook previousHook = nullptr;
        void* previousUser = nullptr;
    };

    // Keeps the first error of a parse and still reports every one through the engine's hook.
    void CatchFirstError(const char* msg, size_t length, kyaml::Location location, void* user)
    {
        FirstParseError& first = *static_cast<FirstParseError*>(user);
        // An empty message means that no error is held yet, so later errors leave line and text
        // alone.
        if (first.message.empty())
        {
            first.line = location.line;
            first.message.assign(msg, length);
        }
        if (first.previousHook != nullptr)
            first.previousHook(msg, length, location, first.previousUser);
    }

    bool ParseCatchingFirstError(kyaml::Tree& tree, std::string_view text, const char* path, FirstParseError& first)
    {
        // The previous hook must be stored before the new one is set, because CatchFirstError
        // forwards to it. It is put back right after the parse, whether that succeeded or not.
        first.previousHook = kyaml::GetErrorHook();
        first.previousUser = kyaml::GetErrorHookUser();
        kyaml::SetErrorHook(CatchFirstError, &first);
        const bool parsed = kyaml::Parse(tree, text, path);
        kyaml::SetErrorHook(first.previousHook, first.previousUser);
        return parsed;
    }

    bool ReadWholeFile(const char* path, std::string& text, std::string& reason)
    {
        // Binary mode keeps the bytes as they are on disk.
        FILE* file = fopen(path, "rb");
        if (file == nullptr)
        {
            reason = strerror(errno);
            return false;
        }
        char buffer[65536];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, read);
        // fread returns 0 both at the end and on an error; ferror tells them apart and has to be
        // asked before the file is closed.
        const bool failed = ferror(file) != 0;
        fclose(file);
        if (failed)
            reason = "read error";
        return !failed;
    }

    // 1-based line and byte offset of every line that starts a top-level block item ("- ...").
    struct ItemStarts
    {
        std::vector<size_t> lines;
        std::vector<size_t> offsets;
    };

    ItemStarts FindItemStarts(std::string_view text)
    {
        ItemStarts starts;
        size_t line = 1;
        for (size_t offset = 0; offset < text.size(); ++line)
        {
            const bool isItem = text[offset] == '-' &&
                                (offset + 1 == text.size() || text[offset + 1] == ' ' || text[offset + 1] == '\n');
            if (isItem)
            {
                starts.lines.push_back(line);
                starts.offsets.push_back(offset);
            }
            const size_t end = text.find('\n', offset);
            offset = end == std::string_view::npos ? text.size() : end + 1;
        }
        return starts;
    }

    // The parsed value is thrown away; only whether the text reads as a T matters.
    template <class T>
    bool IsScalarOf(const kyaml::NodeRef& node)
    {
        T value{};
        return node.Valid() && !node.IsContainer() && kyaml::ParseScalar(node.Val(), value);
    }

    // A requiredCount of 0 accepts any length, an empty list included.
    template <class T>
    bool IsSequenceOf(const kyaml::NodeRef& node, size_t requiredCount)
    {
        if (!node.Valid() || !node.IsSeq())
            return false;
        if (requiredCount != 0 && node.NumChildren() != requiredCount)
            return false;
        for (const kyaml::NodeRef element : node.Children())
        {
            if (!IsScalarOf<T>(element))
                return false;
        }
        return true;
    }

    bool IsRectInt(const kyaml::NodeRef& node)
    {
        return node.Valid() && node.IsMap() && IsSequenceOf<int32_t>(node.Find("min"), 2) &&
               IsSequenceOf<int32_t>(node.Find("max"), 2);
    }

    // Whether the value of `key` has the shape the recorder writes; unknown keys are let be.
    bool IsValueShapeValid(std::string_view key, const kyaml::NodeRef& value)
    {
        if (key == "mouseScrollY")
            return IsScalarOf<float>(value);
        if (key == "mouseDeltaPos" || key == "mousePos")
            return IsSequenceOf<float>(value, 2);
        if (key == "mouseState")
            return IsScalarOf<uint32_t>(value);
        if (key == "isTouchModeActive")
            return IsScalarOf<bool>(value);
        if (key == "justPressedButtons" || key == "justReleasedButtons" || key == "pressedButtons")
            return value.Valid() && value.IsSeq() && IsSequenceOf<int32_t>(value, 0);
        if (key == "windowRect")
            return IsRectInt(value);
        return true;
    }

    // What is wrong with one step, empty when nothing is.
    std::string FindStepProblem(const kyaml::NodeRef& step, bool isLast)
    {
        if (!step.IsMap())
            return "the step is not a map of keys";
        for (const kyaml::NodeRef value : step.Children())
        {
            if (!IsValueShapeValid(value.Key(), value))
                return "the value of '" + std::string(value.Key()) + "' does not read";
        }
        // A file cut short ends inside its last step, so only that one must have all the keys. If
        // it holds the first three of alwaysWrittenKeys, the message names 'mouseState'.
        if (isLast)
        {
            for (const char* key : alwaysWrittenKeys)
            {
                if (!step.Find(key).Valid())
                    return std::string("the step breaks off before '") + key + "'";
            }
        }
        return std::string();
    }

    // `step` is zero-based and so equals the number of good steps before it. A `line` of 0 means
    // unknown and is replaced by the step's first line; if that is missing too, the message names
    // the step instead.
    void LogDamage(const char* path, const ItemStarts& starts, size_t step, size_t line, const std::string& problem)
    {
        if (line == 0 && step < starts.lines.size())
            line = starts.lines[step];
        if (line != 0)
            Log(LogLevel::Error, "Input recording '%s' is damaged at line %zu: %s; the replay stops after %zu steps and live input takes over",
                path, line, problem.c_str(), step);
        else
            Log(LogLevel::Error, "Input recording '%s' is damaged at step %zu: %s; the replay stops there and live input takes over",
                path, step, problem.c_str());
    }

    // The index of the item that holds `line`, by the item starts.
    size_t ItemHoldingLine(const ItemStarts& starts, size_t line)
    {
        size_t item = 0;
        while (item + 1 < starts.lines.size() && starts.lines[item + 1] <= line)
            ++item;
        return item;
    }
}

InputRecordReadResult ReadInputRecord(const char* path, kyaml::Tree& tree)
{
    InputRecordReadResult result;
    // Cleared first, so a file that cannot be read leaves no steps of an earlier recording behind.
    tree.Clear();
    std::string text;
    std::string reason;
    if (!ReadWholeFile(path, text, reason))
    {
        Log(LogLevel::Warning, "Input recording '%s' cannot be read (%s); the scene runs on live input", path, reason.c_str());
        return result;
    }

    const ItemStarts starts = FindItemStarts(text);
    FirstParseError parseError;
    // SIZE_MAX stands for no damage; any other value is the first step that cannot be used.
    size_t damagedStep = SIZE_MAX;
    size_t damagedLine = 0;
    std::string problem;
    if (!ParseCatchingFirstError(tree, text, path, parseError))
    {
        // Keep the steps before the one the parser stopped in.
        damagedLine = parseError.line;
        damagedStep = starts.lines.empty() || damagedLine == 0 ? 0 : ItemHoldingLine(starts, damagedLine);
        problem = parseError.message.empty() ? std::string("the text is not YAML") : parseError.message;
        FirstParseError prefixError;
        const size_t cut = damagedStep < starts.offsets.size() ? starts.offsets[damagedStep] : 0;
        // The failed parse may have left part of a tree, which is dropped when there is no prefix
        // or the prefix does not parse either.
        if (cut == 0 || !ParseCatchingFirstError(tree, std::string_view(text).substr(0, cut), path, prefixError))
            tree.Clear();
    }

    kyaml::NodeRef root = tree.Root();
    // An empty document is a recording of zero steps, not a document of the wrong shape.
    const bool isEmpty = !root.IsContainer() && !root.HasVal();
    if (!isEmpty && !root.IsSeq())
    {
        LogDamage(path, starts, 0, 1, "the document is not a sequence of steps");
        tree.Clear();
        result.status = InputRecordStatus::Damaged;
        return result;
    }
    const size_t count = isEmpty ? 0 : root.NumChildren();
    size_t step = 0;
    if (count > 0)
    {
        for (const kyaml::NodeRef item : root.Children())
        {
            // After a cut, the last step left in the tree was followed by another item in the
            // file, so it is not tested for missing keys.
            const bool isLastOfFile = step + 1 == count && damagedStep == SIZE_MAX;
            std::string stepProblem = FindStepProblem(item, isLastOfFile);
            if (!stepProblem.empty())
            {
                damagedStep = step;
                damagedLine = 0;
                problem = stepProblem;
                break;
            }
            ++step;
        }
    }
    // The tree can still hold steps from the damaged one onward, so readers must stop at this
    // count, not at the number of children.
    result.usableSteps = step;
    result.status = damagedStep == SIZE_MAX ? InputRecordStatus::Complete : InputRecordStatus::Damaged;
    if (result.status == InputRecordStatus::Damaged)
        LogDamage(path, starts, damagedStep, damagedLine, problem);
    return result;
}
