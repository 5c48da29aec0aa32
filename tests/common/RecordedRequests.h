#pragma once
// Reference requests recorded by the tests' fake loading handles, and the two
// ways a loading handle follows storage that a reader moved or dropped.

#include "KEngine/Object.h"
#include "KEngine/ReflectedTypeBase.h"

#include <string>
#include <vector>

struct RecordedRequest
{
    tinystl::shared_ptr<Object>* target;
    ReflectedTypeBase* type;
    std::string text;
};

// Requests whose target lies in [from, from + size) move to the same offset in to.
inline void MoveRecordedRequests(std::vector<RecordedRequest>& requests, void* from, size_t size, void* to)
{
    char* begin = static_cast<char*>(from);
    for (RecordedRequest& request : requests)
    {
        char* target = reinterpret_cast<char*>(request.target);
        if (target >= begin && target < begin + size)
            request.target = reinterpret_cast<tinystl::shared_ptr<Object>*>(static_cast<char*>(to) + (target - begin));
    }
}

// Requests whose target lies in [from, from + size) are dropped (target null).
inline void IgnoreRecordedRequests(std::vector<RecordedRequest>& requests, void* from, size_t size)
{
    char* begin = static_cast<char*>(from);
    for (RecordedRequest& request : requests)
    {
        char* target = reinterpret_cast<char*>(request.target);
        if (target >= begin && target < begin + size)
            request.target = nullptr;
    }
}
