#pragma once
// The layout every ke::vector<T> shares (begin, end, capacity end), used by the
// vector descriptions to walk a vector whose element type is known only at run
// time. ReflectedTypeStdVector<T> asserts the layout for each T.

struct RawVector
{
    char* first;
    char* last;
    char* capacity;
};
