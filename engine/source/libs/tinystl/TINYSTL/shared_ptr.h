#pragma once
// Reference-counted owning pointers: shared_ptr, weak_ptr, enable_shared_from_this.
//
// The object and its control block are two separate allocations. The block
// deletes the object through a virtual call, so a shared_ptr<Base> deletes the
// object as the type it was created with. Counts are plain integers: pointers
// are created, copied and released on one thread at a time.
//
// Invariants:
// - the object lives while the use count is above 0;
// - the block lives while the use count or the weak count is above 0;
// - an empty shared_ptr has a null block and a null object pointer.
//
// The object is handed to the block through the last owner's object pointer,
// so every conversion between pointer types must keep the object's address
// (single inheritance, or the first base).

#include <stdint.h>

#include <type_traits>
#include <utility>

namespace tinystl
{
    template<typename T> class shared_ptr;
    template<typename T> class weak_ptr;
    template<typename T> class enable_shared_from_this;

    // Control block: use count, weak count and the virtual deletion of the object.
    class ref_count_sp
    {
    public:
        ref_count_sp(int use, int weak) : mRefCount(use), mWeakRefCount(weak) {}
        virtual ~ref_count_sp() {}

        // Destroys the managed object (which may be null).
        virtual void delete_ptr(void* object) = 0;

        void addref() { ++mRefCount; }

        // Drops one owner. The last owner destroys the object while the use count
        // still reads 1, so weak references released by the object's destructor
        // only lower the weak count; the block is then freed here when no weak
        // reference remains.
        void release(void* object)
        {
            if (mRefCount > 1)
            {
                --mRefCount;
                return;
            }
            delete_ptr(object);
            if (mWeakRefCount == 0)
                delete this;
            else
                mRefCount = 0;
        }

        void weak_addref() { ++mWeakRefCount; }

        // Drops one weak reference; the last one of an expired object frees the block.
        void weak_release()
        {
            if (mRefCount == 0 && mWeakRefCount == 1)
                delete this;
            else
                --mWeakRefCount;
        }

        int32_t mRefCount;
        int32_t mWeakRefCount;
    };

    // Block of an object created by new T: deletes it as a T.
    template<typename T>
    class ref_count_sp_t final : public ref_count_sp
    {
        static_assert(!std::is_void_v<T>, "an untyped object needs a deleter");

    public:
        ref_count_sp_t(int use, int weak) : ref_count_sp(use, weak) {}

        void delete_ptr(void* object) override
        {
            static_assert(sizeof(T) > 0, "deleting an incomplete type");
            if (object)
                delete static_cast<T*>(object);
        }
    };

    // Block that hands the object to a deleter held by value.
    template<typename T, typename D>
    class ref_count_sp_with_deleter_t final : public ref_count_sp
    {
    public:
        ref_count_sp_with_deleter_t(int use, int weak, D deleter) : ref_count_sp(use, weak), deleteFunc(std::move(deleter)) {}

        void delete_ptr(void* object) override { deleteFunc(static_cast<T*>(object)); }

        D deleteFunc;
    };

    // Untyped core of every shared_ptr: block and object pointer. reset and
    // assign_from are the operations shared by all pointee types.
    class shared_ptr_base
    {
    public:
        // Releases this owner and leaves the pointer empty. The fields are cleared
        // before the object can be destroyed, so a destructor that reaches this
        // pointer again finds it empty.
        void reset()
        {
            ref_count_sp* block = mRefCount;
            void* object = pointerBase;
            mRefCount = nullptr;
            pointerBase = nullptr;
            if (block)
                block->release(object);
        }

        // Becomes a copy of other. The new owner is added before the old one is
        // released, so self-assignment and assigning from a pointer that the old
        // object owns are safe.
        void assign_from(const shared_ptr_base& other)
        {
            ref_count_sp* oldBlock = mRefCount;
            void* oldObject = pointerBase;
            mRefCount = other.mRefCount;
            pointerBase = other.pointerBase;
            if (mRefCount)
                mRefCount->addref();
            if (oldBlock)
                oldBlock->release(oldObject);
        }

        void swap(shared_ptr_base& other)
        {
            std::swap(mRefCount, other.mRefCount);
            std::swap(pointerBase, other.pointerBase);
        }

        ref_count_sp* mRefCount = nullptr;
        void* pointerBase = nullptr;
    };

    template<typename T>
    class shared_ptr : public shared_ptr_base
    {
    public:
        using element_type = T;

        shared_ptr() {}
        shared_ptr(decltype(nullptr)) {}

        // Takes ownership of p; a null p gives an empty pointer and no block.
        explicit shared_ptr(T* p)
        {
            if (!p)
                return;
            mRefCount = new ref_count_sp_t<T>(1, 0);
            pointerBase = untyped(p);
            init_enable_shared_from_this();
        }

        // Takes ownership of p, destroyed later by deleter(p); a null p creates no block.
        template<typename D>
        shared_ptr(T* p, D deleter)
        {
            if (!p)
                return;
            mRefCount = new ref_count_sp_with_deleter_t<T, D>(1, 0, std::move(deleter));
            pointerBase = untyped(p);
            init_enable_shared_from_this();
        }

        // Shares an existing block (one more owner) for object.
        shared_ptr(ref_count_sp& block, T* object)
        {
            block.addref();
            mRefCount = &block;
            pointerBase = untyped(object);
            init_enable_shared_from_this();
        }

        shared_ptr(const shared_ptr& other) { copy_from(other.mRefCount, other.get()); }

        template<typename U>
            requires std::is_convertible_v<U*, T*>
        shared_ptr(const shared_ptr<U>& other)
        {
            copy_from(other.mRefCount, other.get());
        }

        shared_ptr(shared_ptr&& other) noexcept { swap(other); }

        template<typename U>
            requires std::is_convertible_v<U*, T*>
        shared_ptr(shared_ptr<U>&& other) noexcept
        {
            mRefCount = other.mRefCount;
            pointerBase = untyped(other.get());
            other.mRefCount = nullptr;
            other.pointerBase = nullptr;
        }

        ~shared_ptr() { reset(); }

        shared_ptr& operator=(const shared_ptr& other)
        {
            assign_from(other);
            return *this;
        }

        template<typename U>
            requires std::is_convertible_v<U*, T*>
        shared_ptr& operator=(const shared_ptr<U>& other)
        {
            shared_ptr(other).swap(*this);
            return *this;
        }

        // The old object is released after the new one is taken (via the temporary).
        shared_ptr& operator=(shared_ptr&& other) noexcept
        {
            shared_ptr(std::move(other)).swap(*this);
            return *this;
        }

        template<typename U>
            requires std::is_convertible_v<U*, T*>
        shared_ptr& operator=(shared_ptr<U>&& other) noexcept
        {
            shared_ptr(std::move(other)).swap(*this);
            return *this;
        }

        shared_ptr& operator=(decltype(nullptr))
        {
            reset();
            return *this;
        }

        T* get() const { return static_cast<T*>(pointerBase); }
        T*& get_pointer() { return reinterpret_cast<T*&>(pointerBase); }
        T* operator->() const { return get(); }

        template<typename U = T>
            requires(!std::is_void_v<U>)
        U& operator*() const
        {
            return *get();
        }

        explicit operator bool() const { return pointerBase != nullptr; }

        // 0 for an empty pointer.
        int use_count() const { return mRefCount ? mRefCount->mRefCount : 0; }

    private:
        static void* untyped(T* object) { return const_cast<void*>(static_cast<const volatile void*>(object)); }

        void copy_from(ref_count_sp* block, T* object)
        {
            mRefCount = block;
            pointerBase = untyped(object);
            if (mRefCount)
                mRefCount->addref();
        }

        // Points the object's own weak reference at this pointer's block, when T
        // derives from an enable_shared_from_this (directly or through a base).
        void init_enable_shared_from_this()
        {
            if constexpr (!std::is_void_v<T>)
            {
                if (pointerBase)
                    bind_this_weak(const_cast<std::remove_cv_t<T>*>(get()));
            }
        }

        template<typename U>
        void bind_this_weak(enable_shared_from_this<U>* base)
        {
            base->thisWeak.assign(*mRefCount, static_cast<U*>(base));
        }

        void bind_this_weak(const volatile void*) {}
    };

    // Shared pointers compare by object pointer, not by block.
    template<typename T, typename U>
    bool operator==(const shared_ptr<T>& a, const shared_ptr<U>& b)
    {
        return a.get() == b.get();
    }

    template<typename T>
    bool operator==(const shared_ptr<T>& a, decltype(nullptr))
    {
        return a.get() == nullptr;
    }

    // A non-owning reference. It keeps the block (not the object) alive; lock()
    // gives an owner while the object lives.
    template<typename T>
    class weak_ptr
    {
    public:
        using element_type = T;

        weak_ptr() {}

        template<typename U>
            requires std::is_convertible_v<U*, T*>
        weak_ptr(const shared_ptr<U>& other)
        {
            copy_from(other.mRefCount, other.get());
        }

        weak_ptr(const weak_ptr& other) { copy_from(other.mRefCount, other.pointer); }

        template<typename U>
            requires std::is_convertible_v<U*, T*>
        weak_ptr(const weak_ptr<U>& other)
        {
            copy_from(other.mRefCount, other.pointer);
        }

        weak_ptr(weak_ptr&& other) noexcept
        {
            mRefCount = other.mRefCount;
            pointer = other.pointer;
            other.mRefCount = nullptr;
            other.pointer = nullptr;
        }

        ~weak_ptr() { reset(); }

        weak_ptr& operator=(const weak_ptr& other)
        {
            rebind(other.mRefCount, other.pointer);
            return *this;
        }

        template<typename U>
            requires std::is_convertible_v<U*, T*>
        weak_ptr& operator=(const shared_ptr<U>& other)
        {
            rebind(other.mRefCount, other.get());
            return *this;
        }

        weak_ptr& operator=(weak_ptr&& other) noexcept
        {
            weak_ptr moved(std::move(other));
            std::swap(mRefCount, moved.mRefCount);
            std::swap(pointer, moved.pointer);
            return *this;
        }

        // Clears the object pointer, then releases the weak reference.
        void reset()
        {
            pointer = nullptr;
            ref_count_sp* block = mRefCount;
            mRefCount = nullptr;
            if (block)
                block->weak_release();
        }

        // An owner of the object, or an empty pointer once it expired.
        shared_ptr<T> lock() const
        {
            if (!mRefCount || mRefCount->mRefCount == 0)
                return shared_ptr<T>();
            return shared_ptr<T>(*mRefCount, pointer);
        }

        // True when an object was ever referred to, also after it expired.
        bool was_set() const { return pointer != nullptr; }

        // Refers to object in block. The new weak reference is taken before the
        // old one is released, so re-pointing at the same block keeps it alive.
        void assign(ref_count_sp& block, T* object) { rebind(&block, object); }

        ref_count_sp* mRefCount = nullptr;
        T* pointer = nullptr;

    private:
        void copy_from(ref_count_sp* block, T* object)
        {
            mRefCount = block;
            pointer = object;
            if (mRefCount)
                mRefCount->weak_addref();
        }

        void rebind(ref_count_sp* block, T* object)
        {
            if (block)
                block->weak_addref();
            ref_count_sp* oldBlock = mRefCount;
            mRefCount = block;
            pointer = object;
            if (oldBlock)
                oldBlock->weak_release();
        }
    };

    // Weak pointers compare by block: two weak pointers to one object stay equal
    // after it expired.
    template<typename T, typename U>
    bool operator==(const weak_ptr<T>& a, const weak_ptr<U>& b)
    {
        return a.mRefCount == b.mRefCount;
    }

    // Base of a class whose objects hand out owning pointers to themselves.
    template<typename T>
    class enable_shared_from_this
    {
    public:
        // Empty when the object is not (or no longer) owned by a shared_ptr.
        shared_ptr<T> shared_from_this() { return thisWeak.lock(); }
        shared_ptr<const T> shared_from_this() const { return thisWeak.lock(); }

        weak_ptr<T> weak_from_this() const { return thisWeak; }

    protected:
        enable_shared_from_this() {}
        // A copy is a different object: it does not take over the source's owners.
        enable_shared_from_this(const enable_shared_from_this&) {}
        enable_shared_from_this& operator=(const enable_shared_from_this&) { return *this; }
        ~enable_shared_from_this() {}

    private:
        template<typename U> friend class shared_ptr;

        weak_ptr<T> thisWeak;
    };

    // A new object, value-initialised from args, and its block: two allocations, object first.
    template<typename T, typename... Args>
    shared_ptr<T> make_shared(Args&&... args)
    {
        return shared_ptr<T>(new T(std::forward<Args>(args)...));
    }

    // Shares source's block with a statically converted pointer; empty for a null source.
    template<typename T, typename U>
    shared_ptr<T> static_pointer_cast(const shared_ptr<U>& source)
    {
        if (!source.get())
            return shared_ptr<T>();
        return shared_ptr<T>(*source.mRefCount, static_cast<T*>(source.get()));
    }

    // Shares source's block with the same address read as a T; empty for a null source.
    template<typename T, typename U>
    shared_ptr<T> reinterpret_pointer_cast(const shared_ptr<U>& source)
    {
        if (!source.get())
            return shared_ptr<T>();
        return shared_ptr<T>(*source.mRefCount, reinterpret_cast<T*>(source.get()));
    }
}
