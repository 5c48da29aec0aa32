#pragma once
// Sounds (".wav") have no converted data: the engine decodes the source file itself. The
// converter checks each one with the engine's own reader and rules, so that a sound the engine
// would refuse fails the conversion run with its reason instead of going silent in the game.

#include <cstdint>
#include <string>
#include <vector>

namespace kconvert
{
    // True when the engine plays the file: a whole RIFF WAVE file that SDL decodes to one or two
    // channels of 8-bit or signed 16-bit samples. Otherwise false with the reason.
    bool CheckWavSource(const std::vector<uint8_t>& bytes, std::string& error);
}
