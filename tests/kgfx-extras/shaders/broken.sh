vec4 helper()
{
    return undeclaredThing;
}
