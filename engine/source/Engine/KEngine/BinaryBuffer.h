#pragma once
// A byte buffer with a read cursor. Writes append at the end; reads copy out
// at the cursor and move it on. Values are copied byte for byte in the
// machine's (little-endian) order, without padding. A string is encoded as a
// 32-bit signed length, then its bytes, without a terminating NUL.
//
// Reads are checked: a read past the end (or a string with a negative or
// too large length) zero-fills its target, moves the cursor to the end,
// returns false and sets a failure flag that stays set.

#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class BinaryBuffer
{
public:
    BinaryBuffer() = default;
    explicit BinaryBuffer(ke::vector<uint8_t>&& data);

    BinaryBuffer(const BinaryBuffer&) = default;
    BinaryBuffer& operator=(const BinaryBuffer&) = default;
    BinaryBuffer(BinaryBuffer&& other);
    BinaryBuffer& operator=(BinaryBuffer&& other);

    const ke::vector<uint8_t>& GetData() const { return buffer; }
    // Moves the bytes out; the buffer is left empty with its cursor at 0.
    ke::vector<uint8_t> ReleaseData();

    void Write(const uint8_t* data, size_t size);
    bool Read(uint8_t* data, size_t size);

    template<typename T>
        requires std::is_trivially_copyable_v<T>
    bool Read(T& value)
    {
        return Read(reinterpret_cast<uint8_t*>(&value), sizeof(T));
    }

    void Write(const ke::string& text);
    bool Read(ke::string& text);

    size_t GetSizeToReadLeft() const { return buffer.size() - currentReadOffset; }
    size_t GetReadOffset() const { return currentReadOffset; }
    // True once any read ran past the end of the data.
    bool IsReadFailed() const { return readFailed; }

private:
    void FailRead();

    size_t currentReadOffset = 0;
    ke::vector<uint8_t> buffer;
    bool readFailed = false;
};
