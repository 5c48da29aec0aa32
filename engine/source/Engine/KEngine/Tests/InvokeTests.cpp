// The built-in case that calls free functions and methods through the reflection's call adapters,
// without an engine. Registered last, right after the type Foo.
#include "KEngine/Reflect.h"
#include "KEngine/Tests/TestObjects.h"

#include <catch2/catch.hpp>
#include <cstdio>

static TypeRegistrator fooRegistrator(Foo::TypeOf());

namespace
{
    const char* BoolText(bool value)
    {
        return value ? "true" : "false";
    }

    void NoParamsNoReturnFunc()
    {
        printf("NoParamsNoReturnFunc\n");
    }

    // The statics live for the whole process: a second run goes on from their values.
    bool NoParamsBoolReturnFunc()
    {
        // Flips on each call: the first returns true, the second false, and a pair of calls
        // restores the starting value.
        static bool value = false;
        value = !value;
        printf("NoParamsBoolReturnFunc returning %s\n", BoolText(value));
        return value;
    }

    int& NoParamsIntRefReturnFunc()
    {
        // Starting at 41, the first call returns 42 and the second 43. The reference stays valid
        // after the return because the variable is static.
        static int value = 41;
        value++;
        printf("NoParamsIntRefReturnFunc returning %d\n", value);
        return value;
    }

    void IntParamNoReturnFunc(int i)
    {
        printf("IntParamNoReturnFunc got %d\n", i);
        // CHECK records a failure and goes on, so a wrong argument doesn't keep the case from
        // reaching its clean-up.
        CHECK(i == 42);
    }

    // A const on a by-value parameter is not part of the function's type, so this has the same
    // type as IntParamNoReturnFunc.
    void ConstIntParamNoReturnFunc(const int i)
    {
        printf("ConstIntParamNoReturnFunc got %d\n", i);
        CHECK(i == 42);
    }

    // The argument slot must hold the address of a pointer variable, not of the int, as the
    // parameter itself is a pointer.
    void ConstIntPtrParamNoReturnFunc(const int* i)
    {
        printf("ConstIntPtrParamNoReturnFunc got %d\n", *i);
        CHECK(*i == 42);
    }

    void ConstIntRefParamNoReturnFunc(const int& i)
    {
        printf("ConstIntRefParamNoReturnFunc got %d\n", i);
        CHECK(i == 42);
    }

    // The parameter must be bound to the caller's own int, so that the step from 42 to 43 is seen
    // after the call.
    void IntRefParamNoReturnFunc(int& i)
    {
        CHECK(i == 42);
        const int old = i;
        i++;
        printf("IntRefParamNoReturnFunc got %d then set to %d\n", old, i);
        CHECK(i == 43);
    }

    // Covers two parameters of different types: slot 0 feeds the int and slot 1 the float. 666 and
    // 667 are exact as floats, so comparing with == is sound.
    void IntRefAndFloatRefParamsNoReturnFunc(int& i, float& f)
    {
        CHECK(i == 42);
        CHECK(f == 666.f);
        const int oldI = i;
        const float oldF = f;
        i++;
        f++;
        CHECK(i == 43);
        CHECK(f == 667.f);
        printf("IntRefAndFloatRefParamsNoReturnFunc got int %d then set it to %d and got float %f then set it to %f\n",
               oldI, i, double(oldF), double(f));
    }
}

TEST_CASE("Invoke", "[headless]")
{
    int intArg = 0;
    float floatArg = 0.f;
    int* intArgPtr = &intArg;
    // One int of storage receives the bool and int return values alike. The code below uses CHECK,
    // which doesn't throw, so the delete[] lines at the end are reached after a failed check.
    int* result = new int[1];
    // Two slots, as many as the function with the most parameters needs.
    void** args = new void*[2]{nullptr, nullptr};

    printf("-----------------function invoke test-----------------\n");
    printf("\n");

    Invoke(&NoParamsNoReturnFunc, result, args);
    printf("\n");

    *result = -1;
    // The result is set to -1 before such calls, so a return value that was never stored can't
    // pass for 42 or 43 from an earlier call.
    Invoke(&NoParamsBoolReturnFunc, result, args);
    printf("result = %s \n", BoolText(*(bool*)(result)));
    CHECK(*(bool*)(result));
    *result = -1;
    // The second call must give false; together the two show that both bool values get through.
    Invoke(&NoParamsBoolReturnFunc, result, args);
    printf("result = %s \n", BoolText(*(bool*)(result)));
    CHECK(!*(bool*)(result));
    printf("\n");

    *result = -1;
    Invoke(&NoParamsIntRefReturnFunc, result, args);
    printf("result = %d \n", *result);
    // A returned reference arrives as the int it refers to, not as an address.
    CHECK(*(int*)(result) == 42);
    *result = -1;
    Invoke(&NoParamsIntRefReturnFunc, result, args);
    printf("result = %d \n", *result);
    CHECK(*(int*)(result) == 43);
    printf("\n");

    // Each sees 42 through args[0]: the int itself, or a variable holding its address.
    auto invokeWithIntArg = [&](auto function, void* arg) {
        // Reset for each function, because all of them share intArg and check it for 42.
        intArg = 42;
        args[0] = arg;
        Invoke(function, result, args);
        printf("arg = %d \n", intArg);
        printf("\n");
    };
    invokeWithIntArg(&IntParamNoReturnFunc, &intArg);
    invokeWithIntArg(&ConstIntParamNoReturnFunc, &intArg);
    // Passes the address of intArgPtr, so the adapter finds an int* in the slot.
    invokeWithIntArg(&ConstIntPtrParamNoReturnFunc, &intArgPtr);
    invokeWithIntArg(&ConstIntRefParamNoReturnFunc, &intArg);

    intArg = 42;
    args[0] = &intArg;
    CHECK(intArg == 42);
    Invoke(&IntRefParamNoReturnFunc, result, args);
    // An adapter that passed a copy would leave 42 here.
    CHECK(intArg == 43);
    printf("arg was = %d and now is %d \n", 42, intArg);
    printf("\n");

    intArg = 42;
    floatArg = 666.f;
    args[0] = &intArg;
    args[1] = &floatArg;
    CHECK(intArg == 42);
    CHECK(floatArg == 666.f);
    Invoke(&IntRefAndFloatRefParamsNoReturnFunc, result, args);
    CHECK(intArg == 43);
    CHECK(floatArg == 667.f);
    printf("int arg was = %d and now is %d / float arg was = %f and now is %f\n", 42, intArg, 666.0, double(floatArg));
    printf("\n");

    Foo fooObj;
    {
        // Assigning a fresh Foo sets i back to 0 for each block. The temporary is destroyed at
        // once, so its destructor's line is printed before the method is called.
        fooObj = Foo();
        const int was = fooObj.i;
        CHECK(fooObj.i == 0);
        // For methods the object's address comes before the result and the arguments. The slots
        // still point to the earlier variables, which a method without parameters doesn't use.
        Invoke(&Foo::VoidConstFunc, &fooObj, result, args);
        CHECK(fooObj.i == 0);
        printf("fooObj.i was %d and now it is %d \n", was, fooObj.i);
        printf("\n");
    }
    {
        fooObj = Foo();
        const int was = fooObj.i;
        CHECK(fooObj.i == 0);
        Invoke(&Foo::VoidFunc, &fooObj, result, args);
        CHECK(fooObj.i == 1);
        printf("fooObj.i was %d and now it is %d \n", was, fooObj.i);
        printf("\n");
    }
    {
        fooObj = Foo();
        const int was = fooObj.i;
        intArg = 42;
        args[0] = &intArg;
        *result = -1;
        CHECK(fooObj.i == 0);
        CHECK(*(int*)(result) == -1);
        CHECK(intArg == 42);
        Invoke(&Foo::FuncReturningIntWithRefIntParam, &fooObj, result, args);
        CHECK(fooObj.i == 1);
        // The method adds 421 to the i it found: 0 + 421 = 421, although i is 1 afterwards.
        CHECK(*(int*)(result) == 421);
        CHECK(intArg == 43);
        printf("fooObj.i was %d and now it is %d intParam was %d and now it is %d\n", was, fooObj.i, 42, intArg);
        printf("result = %d \n", *result);
        printf("\n");
    }
    {
        fooObj = Foo();
        const int was = fooObj.i;
        intArg = 42;
        args[0] = &intArg;
        *result = -1;
        CHECK(intArg == 42);
        CHECK(*(int*)(result) == -1);
        Invoke(&Foo::ConstFuncReturningIntWithRefIntParam, &fooObj, result, args);
        CHECK(intArg == 43);
        // The const method returns i + 420, so 420 also tells it apart from the non-const one,
        // which gave 421.
        CHECK(*(int*)(result) == 420);
        printf("fooObj.i was %d and now it is %d intParam was %d and now it is %d\n", was, fooObj.i, 42, intArg);
        printf("result = %d \n", *result);
        printf("\n");
    }

    printf("\n");
    printf("-----------------function invoke test ended-----------------\n");
    delete[] result;
    delete[] args;
}
