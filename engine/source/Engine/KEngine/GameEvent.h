#pragma once
// Multicast event: subscribers get an integer handle and may unsubscribe, themselves included,
// while the event is being invoked. Main thread only.

#include "KEngine/Types/Vector.h"
#include <TINYSTL/function.h>

struct GameEventHandle
{
    int id = -1;
};

template <typename... Args>
class GameEvent
{
public:
    using Handler = tinystl::function<void(Args...)>;

    struct HandleWithHandler
    {
        int handleId = 0;
        Handler handler;
    };

    // Ids start at 0 and are never reused, also not after UnsubscribeAll.
    GameEventHandle Subscribe(const Handler& handler)
    {
        HandleWithHandler entry;
        entry.handleId = nextHandleIdx++;
        entry.handler = handler;
        handlers.push_back(entry);
        return GameEventHandle{entry.handleId};
    }

    void Unsubscribe(GameEventHandle handle)
    {
        int removedIdx = FindIndex(handle.id);
        if (removedIdx < 0)
        {
            return;
        }
        // Keep the cursor on the handler it would visit next.
        if (!isInvokingReversedOrder)
        {
            if (nextHandleInvokeIdx >= removedIdx)
            {
                nextHandleInvokeIdx--;
            }
        }
        else if (removedIdx < nextHandleInvokeIdx)
        {
            nextHandleInvokeIdx--;
        }
        handlers.erase(handlers.begin() + removedIdx);
    }

    // Calls the handlers in subscription order; handlers subscribed meanwhile run too.
    void Invoke(Args... args)
    {
        isInvokingReversedOrder = false;
        for (nextHandleInvokeIdx = 0; nextHandleInvokeIdx < static_cast<int>(handlers.size()); nextHandleInvokeIdx++)
        {
            CallAt(nextHandleInvokeIdx, args...);
        }
    }

    // Calls the handlers from the last subscribed to the first.
    void InvokeReversedOrder(Args... args)
    {
        isInvokingReversedOrder = true;
        for (nextHandleInvokeIdx = static_cast<int>(handlers.size()) - 1; nextHandleInvokeIdx >= 0; nextHandleInvokeIdx--)
        {
            CallAt(nextHandleInvokeIdx, args...);
        }
    }

    // During an invocation this also ends it: the cursor moves past the (now empty) list.
    void UnsubscribeAll()
    {
        handlers.clear();
        nextHandleInvokeIdx = isInvokingReversedOrder ? 0 : -1;
    }

    size_t GetSubscribersCount() const
    {
        return handlers.size();
    }

private:
    int FindIndex(int handleId) const
    {
        for (size_t i = 0; i < handlers.size(); i++)
        {
            if (handlers[i].handleId == handleId)
            {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    void CallAt(int idx, Args... args)
    {
        if (!handlers[idx].handler)
        {
            return;
        }
        // A copy survives the handler unsubscribing itself.
        Handler copy = handlers[idx].handler;
        copy(args...);
    }

    bool isInvokingReversedOrder = false;
    int nextHandleInvokeIdx = 0;
    int nextHandleIdx = 0;
    ke::vector<HandleWithHandler> handlers;
};
