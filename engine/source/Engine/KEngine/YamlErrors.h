#pragma once
// The YAML parser's error hook of the engine: one line on standard error with the location.

#include <kyaml/Error.h>

#include <cstddef>

// "<source>:<line>:<column>: (<offset>B): ERROR: <message>", parts present only when known.
void rymlErrorImpl(const char* msg, size_t length, kyaml::Location location, void* userData);

// Installs rymlErrorImpl; RemoveYamlErrorHook puts back the hook found at install time.
void InstallYamlErrorHook();
void RemoveYamlErrorHook();
