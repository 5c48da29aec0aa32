#pragma once
// unique_ptr: the sole owner of a heap object, deleted with delete.

#include <type_traits>
#include <utility>

namespace tinystl
{
    template<typename T>
    class unique_ptr
    {
    public:
        using element_type = T;

        unique_ptr() {}
        unique_ptr(decltype(nullptr)) {}
        explicit unique_ptr(T* p) : pointer(p) {}

        unique_ptr(const unique_ptr&) = delete;
        unique_ptr& operator=(const unique_ptr&) = delete;

        unique_ptr(unique_ptr&& other) noexcept : pointer(other.release()) {}

        // Holds a derived object through its base; other is left empty.
        template<typename U>
            requires std::is_convertible_v<U*, T*>
        unique_ptr(unique_ptr<U>&& other) noexcept : pointer(other.release())
        {
        }

        ~unique_ptr() { destroy(pointer); }

        // Takes other's object before deleting the old one, so self-moves and
        // moves from a pointer that the old object owns are safe.
        unique_ptr& operator=(unique_ptr&& other) noexcept
        {
            replace(other.release());
            return *this;
        }

        template<typename U>
            requires std::is_convertible_v<U*, T*>
        unique_ptr& operator=(unique_ptr<U>&& other) noexcept
        {
            replace(other.release());
            return *this;
        }

        unique_ptr& operator=(decltype(nullptr))
        {
            replace(nullptr);
            return *this;
        }

        T* get() const { return pointer; }
        T* operator->() const { return pointer; }
        T& operator*() const { return *pointer; }
        explicit operator bool() const { return pointer != nullptr; }

        // Hands the object to the caller and leaves this empty.
        T* release()
        {
            T* p = pointer;
            pointer = nullptr;
            return p;
        }

    private:
        // Stores p first, so a destructor that reaches this pointer sees the new value.
        void replace(T* p)
        {
            T* old = pointer;
            pointer = p;
            destroy(old);
        }

        static void destroy(T* p)
        {
            static_assert(sizeof(T) > 0, "deleting an incomplete type");
            delete p;
        }

        T* pointer = nullptr;
    };

    template<typename T, typename U>
    bool operator==(const unique_ptr<T>& a, const unique_ptr<U>& b)
    {
        return a.get() == b.get();
    }

    template<typename T>
    bool operator==(const unique_ptr<T>& a, decltype(nullptr))
    {
        return a.get() == nullptr;
    }

    // A unique_ptr owning a new T, value-initialised from args.
    template<typename T, typename... Args>
    unique_ptr<T> make_unique(Args&&... args)
    {
        return unique_ptr<T>(new T(std::forward<Args>(args)...));
    }
}
