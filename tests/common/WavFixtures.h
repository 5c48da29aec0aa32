#pragma once
// WAV files made in the tests: a RIFF writer for any header, tones, and the tables of files the
// engine refuses (broken files, and whole files in layouts it does not play). The converter's and
// the engine's tests both run the tables.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wav_fixture
{
    struct Format
    {
        uint16_t tag = 1;  // 1 PCM, 3 float, 6 A-law
        uint16_t channels = 1;
        uint32_t rate = 44100;
        uint16_t bits = 16;
    };

    inline void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back(uint8_t(value >> (8 * i)));
    }

    inline void PutChunk(std::vector<uint8_t>& out, const char id[4], const std::vector<uint8_t>& body, uint32_t declaredSize)
    {
        out.insert(out.end(), id, id + 4);
        PutLE(out, declaredSize, 4);
        out.insert(out.end(), body.begin(), body.end());
        if (body.size() % 2 != 0)
            out.push_back(0);
    }

    inline std::vector<uint8_t> FormatChunk(const Format& format)
    {
        std::vector<uint8_t> body;
        const uint16_t block = uint16_t(format.channels * ((format.bits + 7) / 8));
        PutLE(body, format.tag, 2);
        PutLE(body, format.channels, 2);
        PutLE(body, format.rate, 4);
        PutLE(body, format.rate * block, 4);
        PutLE(body, block, 2);
        PutLE(body, format.bits, 2);
        return body;
    }

    // RIFF WAVE with a format chunk and a data chunk; the chunks' declared sizes are their own.
    inline std::vector<uint8_t> Write(const Format& format, const std::vector<uint8_t>& data)
    {
        std::vector<uint8_t> chunks;
        const std::vector<uint8_t> fmt = FormatChunk(format);
        PutChunk(chunks, "fmt ", fmt, uint32_t(fmt.size()));
        PutChunk(chunks, "data", data, uint32_t(data.size()));
        std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
        PutLE(file, uint32_t(4 + chunks.size()), 4);
        file.insert(file.end(), {'W', 'A', 'V', 'E'});
        file.insert(file.end(), chunks.begin(), chunks.end());
        return file;
    }

    // Signed 16-bit frames of a square wave of the given amplitude in every channel listed as
    // audible (the others silent); period in frames.
    inline std::vector<uint8_t> Square16(uint32_t frames, uint16_t channels, int16_t amplitude, uint32_t period = 100,
                                         std::vector<bool> audible = {})
    {
        std::vector<uint8_t> data;
        for (uint32_t f = 0; f < frames; ++f)
            for (uint16_t c = 0; c < channels; ++c)
            {
                const bool on = audible.empty() || audible[c];
                const int16_t v = on ? ((f % period) < period / 2 ? amplitude : int16_t(-amplitude)) : int16_t(0);
                PutLE(data, uint16_t(v), 2);
            }
        return data;
    }

    inline std::vector<uint8_t> Bytes(const std::string& text)
    {
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    struct Case
    {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string reason;  // a part of the logged reason; empty: SDL's own text
    };

    // Files that are refused before a clip exists.
    inline std::vector<Case> BrokenFiles()
    {
        const Format mono;
        const std::vector<uint8_t> good = Write(mono, Square16(100, 1, 1000));
        std::vector<Case> cases;
        cases.push_back({"empty", {}, "the file is empty"});
        cases.push_back({"text", Bytes("just some text, not a sound at all"), "not a RIFF WAVE file"});
        std::vector<uint8_t> avi = good;
        memcpy(avi.data() + 8, "AVI ", 4);
        cases.push_back({"RIFF of another kind", avi, "not a RIFF WAVE file"});
        cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), "no 'fmt ' chunk"});
        cases.push_back({"cut in the format chunk", std::vector<uint8_t>(good.begin(), good.begin() + 30), "truncated"});
        cases.push_back({"cut in the samples", std::vector<uint8_t>(good.begin(), good.end() - 50), "truncated"});
        std::vector<uint8_t> endless = good;
        memset(endless.data() + 40, 0xff, 4);  // the data chunk's size: unknown length
        cases.push_back({"data size of a stream", endless, "truncated"});

        std::vector<uint8_t> noData = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        PutChunk(noData, "fmt ", FormatChunk(mono), 16);
        cases.push_back({"no data chunk", noData, "no 'data' chunk"});
        cases.push_back({"no samples", Write(mono, {}), "holds no samples"});

        std::vector<uint8_t> shortFormat = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        PutChunk(shortFormat, "fmt ", std::vector<uint8_t>(8, 1), 8);
        PutChunk(shortFormat, "data", Square16(10, 1, 1000), 20);
        cases.push_back({"format chunk too short", shortFormat, "too short"});

        Format silent = mono;
        silent.channels = 0;
        cases.push_back({"no channels", Write(silent, Square16(10, 1, 1000)), "no channels"});
        Format still = mono;
        still.rate = 0;
        cases.push_back({"sample rate 0", Write(still, Square16(10, 1, 1000)), "sample rate is 0"});
        Format unknown = mono;
        unknown.tag = 0x1234;
        cases.push_back({"unknown encoding", Write(unknown, Square16(10, 1, 1000)), ""});
        return cases;
    }

    // Whole files in layouts the engine does not play.
    inline std::vector<Case> UnplayableFiles()
    {
        std::vector<Case> cases;
        Format surround;
        surround.channels = 3;
        cases.push_back({"three channels", Write(surround, Square16(100, 3, 1000)), "3 channels"});
        Format floats;
        floats.tag = 3;
        floats.bits = 32;
        cases.push_back({"32-bit float", Write(floats, std::vector<uint8_t>(400, 0)), "32-bit float"});
        Format wide;
        wide.bits = 32;
        cases.push_back({"32-bit integer", Write(wide, std::vector<uint8_t>(400, 0)), "32-bit integer"});
        return cases;
    }
}
