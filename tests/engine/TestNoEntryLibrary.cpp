// A shared object that offers no game library entry.
extern "C" int TestNoEntryLibraryValue()
{
    return 1;
}
