/*
 * Implements the moves, the raw byte copies and the string encoding over one vector and a cursor.
 * Fixed-size values and string lengths go through the raw Read and its bounds test; string bytes
 * get a test of their own. Failed reads end in FailRead, and the cursor stays at or below the
 * buffer size, as the unsigned subtraction in GetSizeToReadLeft needs.
 */
#include "KEngine/BinaryBuffer.h"

#include "KEngine/Logging.h"

#include <climits>

BinaryBuffer::BinaryBuffer(ke::vector<uint8_t>&& data)
    : buffer(static_cast<ke::vector<uint8_t>&&>(data))
{
}

BinaryBuffer::BinaryBuffer(BinaryBuffer&& other)
    : currentReadOffset(other.currentReadOffset)
    , buffer(static_cast<ke::vector<uint8_t>&&>(other.buffer))
    , readFailed(other.readFailed)
{
    other.currentReadOffset = 0;
    other.readFailed = false;
}

BinaryBuffer& BinaryBuffer::operator=(BinaryBuffer&& other)
{
    if (this != &other)
    {
        buffer = static_cast<ke::vector<uint8_t>&&>(other.buffer);
        currentReadOffset = other.currentReadOffset;
        readFailed = other.readFailed;
        // Emptying the source goes together with zeroing its cursor: a cursor beyond an emptied
        // buffer would make GetSizeToReadLeft wrap to a huge value.
        other.buffer.clear();
        other.currentReadOffset = 0;
        other.readFailed = false;
    }
    return *this;
}

ke::vector<uint8_t> BinaryBuffer::ReleaseData()
{
    ke::vector<uint8_t> data;
    data.swap(buffer);
    currentReadOffset = 0;
    readFailed = false;
    return data;
}

void BinaryBuffer::Write(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    buffer.insert(buffer.end(), data, data + size);
}

void BinaryBuffer::FailRead()
{
    // With the cursor at the end, later non-empty reads fail too until more is written, rather
    // than decoding from the middle of a value.
    currentReadOffset = buffer.size();
    readFailed = true;
}

bool BinaryBuffer::Read(uint8_t* data, size_t size)
{
    if (size > GetSizeToReadLeft())
    {
        if (size > 0)
            memset(data, 0, size);
        FailRead();
        return false;
    }
    if (size > 0)
        memcpy(data, buffer.data() + currentReadOffset, size);
    currentReadOffset += size;
    return true;
}

void BinaryBuffer::Write(const ke::string& text)
{
    // Rejected before anything is written, so the buffer never holds a length without its bytes.
    // The caller learns of it only from the log.
    if (text.size() > static_cast<size_t>(INT32_MAX))
    {
        Log(LogLevel::Error, "BinaryBuffer: string of %zu bytes is too long to write", text.size());
        return;
    }
    // "abc" takes seven bytes: 3, 0, 0, 0 and the three characters. An empty string is just four
    // zero bytes.
    const int32_t length = static_cast<int32_t>(text.size());
    Write(reinterpret_cast<const uint8_t*>(&length), sizeof(length));
    Write(reinterpret_cast<const uint8_t*>(text.c_str()), text.size());
}

bool BinaryBuffer::Read(ke::string& text)
{
    int32_t length = 0;
    if (!Read(length))
    {
        text = ke::string();
        return false;
    }
    // Tested before the reserve below, so a corrupt length of 2000000000 in a 20-byte buffer fails
    // without a large allocation.
    if (length < 0 || static_cast<size_t>(length) > GetSizeToReadLeft())
    {
        text = ke::string();
        FailRead();
        return false;
    }

    ke::string result;
    if (length > 0)
    {
        result.reserve(static_cast<size_t>(length));
        const char* first = reinterpret_cast<const char*>(buffer.data() + currentReadOffset);
        result.append(first, first + length);
    }
    text = static_cast<ke::string&&>(result);
    currentReadOffset += static_cast<size_t>(length);
    return true;
}
