#pragma once
// Reading an input recording ("temp/inputs.yaml"): a YAML sequence with one map per fixed step.
//
// The whole file is parsed once and every step is checked against the shapes the recorder
// writes, so that replay itself never meets a value that does not read. A file that breaks off
// or is damaged keeps the steps before the first bad one; the reader logs an Error naming the
// file and the line (or the step, when the file is not in the recorder's block layout).

#include <stddef.h>
#include <kyaml/Tree.h>

enum class InputRecordStatus
{
    // Every step is usable.
    Complete,
    // Only the first `usableSteps` steps are usable.
    Damaged,
    // Missing or unreadable; no steps.
    Unreadable,
};

struct InputRecordReadResult
{
    InputRecordStatus status = InputRecordStatus::Unreadable;
    // Items 0 .. usableSteps - 1 of the tree's root sequence.
    size_t usableSteps = 0;
};

// Replaces `tree` with the recording at `path`.
InputRecordReadResult ReadInputRecord(const char* path, kyaml::Tree& tree);
