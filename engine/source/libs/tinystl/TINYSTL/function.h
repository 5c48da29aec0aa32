#pragma once
// function<R(Args...)>: an owning, copyable, type-erased callable. Copies clone
// the stored callable; calling an empty function does nothing.

#include <type_traits>
#include <utility>

namespace tinystl
{
    // Interface of a stored callable.
    template<typename R, typename... Args>
    class abstract_function
    {
    public:
        virtual R operator()(Args... args) = 0;
        // A new heap copy of this callable.
        virtual abstract_function* clone() const = 0;
        virtual ~abstract_function() {}
    };

    // A callable of type F held by value.
    template<typename F, typename R, typename... Args>
    class concrete_function final : public abstract_function<R, Args...>
    {
    public:
        explicit concrete_function(const F& callable) : f(callable) {}

        R operator()(Args... args) override
        {
            if constexpr (std::is_void_v<R>)
                f(std::forward<Args>(args)...);
            else
                return f(std::forward<Args>(args)...);
        }

        abstract_function<R, Args...>* clone() const override { return new concrete_function(*this); }

        F f;
    };

    template<typename Signature>
    class function;

    template<typename R, typename... Args>
    class function<R(Args...)>
    {
    public:
        function() {}
        function(decltype(nullptr)) {}

        // Stores a copy of callable; a null function pointer gives an empty function.
        template<typename F>
            requires(!std::is_same_v<std::decay_t<F>, function> && std::is_invocable_r_v<R, F&, Args...>)
        function(const F& callable)
        {
            using Stored = std::decay_t<F>;
            if constexpr (std::is_pointer_v<F>)
            {
                if (!callable)
                    return;
            }
            f = new concrete_function<Stored, R, Args...>(callable);
        }

        function(const function& other) : f(other.f ? other.f->clone() : nullptr) {}

        function(function&& other) noexcept : f(other.f) { other.f = nullptr; }

        ~function() { delete f; }

        // The other's callable is cloned before this one is deleted.
        function& operator=(const function& other)
        {
            if (this != &other)
                replace(other.f ? other.f->clone() : nullptr);
            return *this;
        }

        function& operator=(function&& other) noexcept
        {
            if (this != &other)
            {
                abstract_function<R, Args...>* taken = other.f;
                other.f = nullptr;
                replace(taken);
            }
            return *this;
        }

        function& operator=(decltype(nullptr))
        {
            replace(nullptr);
            return *this;
        }

        // Calls the stored callable; an empty function does nothing (and returns R()).
        R operator()(Args... args) const
        {
            if constexpr (std::is_void_v<R>)
            {
                if (f)
                    (*f)(std::forward<Args>(args)...);
            }
            else
            {
                if (f)
                    return (*f)(std::forward<Args>(args)...);
                return R();
            }
        }

        explicit operator bool() const { return f != nullptr; }

    private:
        // Stores the new callable before deleting the old one.
        void replace(abstract_function<R, Args...>* callable)
        {
            abstract_function<R, Args...>* old = f;
            f = callable;
            delete old;
        }

        abstract_function<R, Args...>* f = nullptr;
    };
}
