#pragma once
// Handle checks shared by the front-end files.

#include "Backend.h"
#include "Context.h"
#include "Log.h"

namespace kgfx
{
    // True when the layer runs and the handle names a live object; logs otherwise.
    inline bool checkHandle(const HandlePool Context::*pool, uint16_t idx, const char* call, const char* what)
    {
        if (!g_context)
        {
            KGFX_ERROR("%s: the layer is not initialised", call);
            return false;
        }
        if (!(g_context->*pool).isAlive(idx))
        {
            KGFX_ERROR("%s: invalid %s handle %u", call, what, idx);
            return false;
        }
        return true;
    }

    // Releases a memory block handed to a create call on every return path.
    struct MemoryGuard
    {
        const Memory* mem;
        ~MemoryGuard() { releaseMemory(mem); }
    };

    inline bool checkContext(const char* call)
    {
        if (g_context)
            return true;
        KGFX_ERROR("%s: the layer is not initialised", call);
        return false;
    }

    inline std::string nameFrom(const char* name, int32_t length)
    {
        if (!name)
            return {};
        return std::string(name, strnlen(name, length < 0 ? 0 : size_t(length)));
    }

    // Keeps a debug name and hands it to the backend's object labels.
    template<typename Record>
    void storeName(Record& record, NamedObject kind, uint16_t idx, const char* name, int32_t length)
    {
        record.name = nameFrom(name, length);
        g_context->backend->setObjectName(kind, idx, record.name);
    }
}
