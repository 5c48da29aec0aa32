// The asset database's file-system helpers: path conversions, listings, modification times,
// whole-file reads and SDL streams over PhysicsFS files.

#include <physfs.h>
#include <stdlib.h>
#include <string.h>
#include <SDL.h>
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/StringConversions.h"
#include "KEngine/Logging.h"
#include "KEngine/StringsStorage.h"

using namespace ke::string_conversions;

// Connects asset paths, PhysicsFS and the real file system. An asset path is relative to
// assetsRootFolder; putting that root in front gives the mounted path PhysicsFS understands, and
// removing it leads back. Listings, time queries and reads go through mounted paths with
// backslashes normalised, while the system path functions ask PhysicsFS which real folder holds a
// file. PhysfsOpenRegularRead is the common way to open for reading, used by ReadBinary and by the
// SDL streams. Functions that reach PhysicsFS by themselves check PHYSFS_isInit first.
static const char* PhysfsErrorText()
{
    return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
}

static ke::string Normalised(const ke::string_view& path)
{
    ke::string copy = ToKeString(path);
    SanitizeBackslashes(copy);
    return copy;
}

// Compares bytes, so case matters and "data" is also a prefix of "data2". Callers that need a
// folder boundary must check it themselves.
static bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

ke::string AssetDatabase::GetLibraryPathFromId(const ke::string_view& assetFilePath, const ke::string_view& id) const
{
    ke::string path = libraryRootFolder;
    Append(path, assetFilePath);
    path.append('/');
    Append(path, id);
    return path;
}

ke::string AssetDatabase::AssetFilePathToSystemPath(const ke::string_view& assetFilePath)
{
    return FilePathToSystemPath(ToKeView(assetsRootFolder), assetFilePath, ToKeView(assetsRootFolder));
}

// For a file that is neither mounted nor recorded, the configured build folder replaces the
// library root if one is set. The PhysicsFS lookup still uses libraryRootFolder.
ke::string AssetDatabase::LibraryFilePathToSystemPath(const ke::string_view& libraryFilePath)
{
    const ke::string& fallback = config.overrideMountLibraryPathForBuild.empty() ? libraryRootFolder : config.overrideMountLibraryPathForBuild;
    return FilePathToSystemPath(ToKeView(libraryRootFolder), libraryFilePath, ToKeView(fallback));
}

// Tries three sources in order: the real folder of the mounted file, a path recorded by
// SetNonExistingAssetSystemPath, and finally fallbackRoot. A file that exists in the mounts
// therefore wins over a recorded path.
ke::string AssetDatabase::FilePathToSystemPath(const ke::string_view& root, const ke::string_view& assetFilePath, const ke::string_view& fallbackRoot)
{
    const ke::string mounted = Normalised(ToKeView(Concat(root, assetFilePath)));
    const char* realDir = PHYSFS_isInit() ? PHYSFS_getRealDir(mounted.c_str()) : nullptr;
    if (realDir)
    {
        // PHYSFS_getRealDir returns the mounted source, not the file, so the asset path is added
        // without root, which is only the mount prefix. With "/x/data" mounted at "data/", the
        // asset "tex/a.png" gives "/x/data/tex/a.png".
        ke::string result(realDir);
        result.append('/');
        Append(result, assetFilePath);
        SanitizeBackslashes(result);
        return result;
    }
    auto recorded = nonExistingAssetSystemPath.find(assetFilePath);
    if (recorded != nonExistingAssetSystemPath.end())
        return ToKeString(recorded->second);
    return Normalised(ToKeView(Concat(fallbackRoot, assetFilePath)));
}

// Records where a file that isn't in the mounts yet belongs, so that FilePathToSystemPath can
// answer for it before it is written.
void AssetDatabase::SetNonExistingAssetSystemPath(const ke::string_view& assetFilePath, const ke::string_view& systemPath)
{
    nonExistingAssetSystemPath[assetFilePath] = systemPath;
}

// Removes the first entry of the PhysicsFS search path that contains the file: with "/x/data"
// mounted, "/x/data/tex/a.png" becomes "tex/a.png". A path under no entry comes back whole, only
// normalised.
ke::string AssetDatabase::SystemPathToAssetFileName(const ke::string_view& systemPath)
{
    ke::string result = Normalised(systemPath);
    // realpath resolves links and ".." but fails for a path that doesn't exist; the normalised
    // text is then used as it is. The buffer it allocates is released with free.
    if (char* canonical = realpath(result.c_str(), nullptr))
    {
        result = ke::string(canonical);
        free(canonical);
    }
    if (PHYSFS_isInit())
    {
        char** searchPath = PHYSFS_getSearchPath();
        for (char** entry = searchPath; entry && *entry; ++entry)
        {
            const std::string_view source(*entry);
            const std::string_view text(result.c_str(), result.size());
            // A source is a prefix only up to a separator: "/x/data" does not hold "/x/data2/a".
            if (!StartsWith(text, source) || (text.size() > source.size() && text[source.size()] != '/' && text[source.size()] != '\\'
                                              && source.back() != '/'))
                continue;
            std::string_view rest = text.substr(source.size());
            if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\'))
                rest = rest.substr(1);
            // rest points into result, so the new string is built before it is assigned. The loop
            // must stop here, as text and rest refer to the old contents.
            result = ToKeString(ToKeView(rest));
            break;
        }
        PHYSFS_freeList(searchPath);
    }
    SanitizeBackslashes(result);
    return result;
}

// Gives an empty string for a path outside assetsRootFolder.
ke::string AssetDatabase::MountedPathToAssetFilePath(const ke::string_view& mountedPath) const
{
    const std::string_view text = ToStdView(mountedPath);
    const std::string_view root(assetsRootFolder.c_str(), assetsRootFolder.size());
    return StartsWith(text, root) ? ToKeString(ToKeView(text.substr(root.size()))) : ke::string();
}

ke::string AssetDatabase::AssetFilePathToMountedPath(const ke::string_view& assetFilePath) const
{
    return Concat(ToKeView(assetsRootFolder), assetFilePath);
}

namespace
{
    // Passed through PHYSFS_enumerate as its data pointer and shared by all levels of the
    // recursion. result belongs to the caller.
    struct ListingState
    {
        ke::vector<ke::string>* result;
        bool isRecursive;
        bool includeDirectories;
        ke::vector<ke::string> visited;
    };

    bool WasVisited(const ListingState& state, const ke::string& folder)
    {
        for (const ke::string& seen : state.visited)
        {
            if (seen == folder)
                return true;
        }
        return false;
    }

    // Called by PhysicsFS for each entry of a folder. An entry whose stat fails is listed like a
    // file.
    PHYSFS_EnumerateCallbackResult ListEntry(void* data, const char* folder, const char* name)
    {
        ListingState& state = *static_cast<ListingState*>(data);
        ke::string full(folder);
        full.append('/');
        full.append(name);
        PHYSFS_Stat info;
        if (PHYSFS_stat(full.c_str(), &info) && info.filetype == PHYSFS_FILETYPE_DIRECTORY)
        {
            if (state.includeDirectories)
                state.result->push_back(full);
            // A folder present in several mounted sources may be reported once for each, while one
            // PHYSFS_enumerate already covers all of them. Without this check its contents would
            // be listed again.
            if (state.isRecursive && !WasVisited(state, full))
            {
                state.visited.push_back(full);
                PHYSFS_enumerate(full.c_str(), ListEntry, data);
            }
        }
        else
            state.result->push_back(full);
        return PHYSFS_ENUM_OK;
    }
}

// Appends mounted paths to result without clearing it. Adds nothing if PhysicsFS isn't initialised
// or IsAssetPathAllowed refuses the folder.
void GetAllFilesInPath(const ke::string_view& path, ke::vector<ke::string>& result, bool isRecursive, bool includeDirectories)
{
    ke::string folder = Normalised(path);
    // ListEntry adds its own separator; with the slash kept, entries would read "data//a" and
    // removing the root "data/" would leave "/a".
    if (!folder.empty() && folder[folder.size() - 1] == '/')
        folder.resize(folder.size() - 1);
    if (!PHYSFS_isInit() || !IsAssetPathAllowed(ToKeView(folder)))
        return;
    ListingState state{&result, isRecursive, includeDirectories, {}};
    PHYSFS_enumerate(folder.c_str(), ListEntry, &state);
}

// Lists rootPath below rootRootPath and returns the entries relative to rootRootPath, not to
// rootPath: root "data/" and folder "tex" give "tex/a.png".
ke::vector<ke::string> AssetDatabase::GetAllAssetFilePathsInFolder(const ke::string_view& rootRootPath, const ke::string_view& rootPath,
                                                                   bool includeFolders, bool recursive)
{
    ke::vector<ke::string> listed;
    GetAllFilesInPath(ToKeView(Concat(rootRootPath, rootPath)), listed, recursive, includeFolders);
    ke::vector<ke::string> result;
    for (const ke::string& entry : listed)
    {
        // Limits the cut to the entry's length, as the unsigned subtraction below would otherwise
        // wrap around.
        const size_t cut = rootRootPath.size() < entry.size() ? rootRootPath.size() : entry.size();
        result.push_back(ke::string(entry.c_str() + cut, entry.size() - cut));
    }
    return result;
}

ke::vector<ke::string> AssetDatabase::GetAllAssetFilePathsInAssetsFolder(const ke::string_view& rootPath, bool includeFolders, bool recursive)
{
    return GetAllAssetFilePathsInFolder(ToKeView(assetsRootFolder), rootPath, includeFolders, recursive);
}

ke::vector<ke::string> AssetDatabase::GetAllAssetFilePathsInLibraryFolder(const ke::string_view& rootPath, bool includeFolders, bool recursive)
{
    return GetAllAssetFilePathsInFolder(ToKeView(libraryRootFolder), rootPath, includeFolders, recursive);
}

bool AssetDatabase::IsFolder(const ke::string_view& path) const
{
    const ke::string mounted = Normalised(ToKeView(Concat(ToKeView(assetsRootFolder), path)));
    PHYSFS_Stat info;
    return PHYSFS_isInit() && PHYSFS_stat(mounted.c_str(), &info) && info.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

// An edit stamp comes first, then a cached time, and only then PhysicsFS. The result is cached
// even when it is 0, which stands for a file that can't be examined.
uint64_t AssetDatabase::GetLastModificationTime(const ke::string_view& assetFileName)
{
    auto edited = assetFilePathEditedTimestamps.find(assetFileName);
    if (edited != assetFilePathEditedTimestamps.end())
        return edited->second;
    auto cached = fileModificationDates.find(assetFileName);
    if (cached != fileModificationDates.end())
        return cached->second;
    const ke::string mounted = Normalised(ToKeView(Concat(ToKeView(assetsRootFolder), assetFileName)));
    PHYSFS_Stat info;
    const uint64_t time = PHYSFS_isInit() && PHYSFS_stat(mounted.c_str(), &info) ? uint64_t(info.modtime) : 0;
    fileModificationDates[StringsStorage::GetView(assetFileName)] = time;
    return time;
}

// Returns an open handle that the caller must close, or null. Folders are refused silently and
// other special entries with a log message. If the stat itself fails, PHYSFS_openRead still runs
// and sets the PhysicsFS error.
PHYSFS_File* PhysfsOpenRegularRead(const char* mountedPath)
{
    if (!PHYSFS_isInit())
        return nullptr;
    // Folders of the real file system are mounted as they are: a FIFO or a device there would
    // block the open or never end.
    PHYSFS_Stat info;
    if (PHYSFS_stat(mountedPath, &info) && info.filetype != PHYSFS_FILETYPE_REGULAR)
    {
        if (info.filetype != PHYSFS_FILETYPE_DIRECTORY)
            Log(LogLevel::Error, "Failed to read '%s': it is not a file", mountedPath);
        return nullptr;
    }
    return PHYSFS_openRead(mountedPath);
}

// Takes a mounted path, root included, and succeeds only if the whole file was read. An empty file
// counts as success with an empty buffer. After a failed read the buffer already has the file's
// size, so its contents must not be used.
bool AssetDatabase::ReadBinary(const ke::string_view& mountedFilePath, ke::vector<unsigned char>& buffer) const
{
    const ke::string path = Normalised(mountedFilePath);
    if (!IsAssetPathAllowed(ToKeView(path)))
        return false;
    PHYSFS_File* file = PhysfsOpenRegularRead(path.c_str());
    if (!file)
        return false;
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    // PhysicsFS reports -1 when it can't tell the length; converted to size_t that would ask for a
    // huge buffer.
    if (length < 0)
    {
        PHYSFS_close(file);
        return false;
    }
    buffer.resize(size_t(length));
    const PHYSFS_sint64 read = length > 0 ? PHYSFS_readBytes(file, buffer.data(), PHYSFS_uint64(length)) : 0;
    if (read < 0)
        Log(LogLevel::Error, "Failed to read binary asset'%s': %s", path.c_str(), PhysfsErrorText());
    else if (read != length)
        Log(LogLevel::Error, "Failed to read binary asset'%s' : unexpected read count", path.c_str());
    PHYSFS_close(file);
    return read == length;
}

// ---------------------------------------------------------------------------
// SDL streams over PhysicsFS files

static PHYSFS_File* StreamFile(SDL_RWops* stream)
{
    return static_cast<PHYSFS_File*>(stream->hidden.unknown.data1);
}

static Sint64 StreamSize(SDL_RWops* stream)
{
    return PHYSFS_fileLength(StreamFile(stream));
}

// Turns the three SDL seek modes into the absolute position PHYSFS_seek needs. In a file of 100
// bytes, RW_SEEK_END with offset -10 gives 90. Returns the new position, or -1 with the SDL error
// set.
static Sint64 StreamSeek(SDL_RWops* stream, Sint64 offset, int whence)
{
    PHYSFS_File* file = StreamFile(stream);
    Sint64 target = 0;
    if (whence == RW_SEEK_SET)
        target = offset;
    else if (whence == RW_SEEK_CUR)
    {
        const PHYSFS_sint64 current = PHYSFS_tell(file);
        if (current == -1)
        {
            SDL_SetError("Can't find position in file: %s", PhysfsErrorText());
            return -1;
        }
        // SDL_RWtell asks for the position this way, so it is answered without a seek.
        if (offset == 0)
            return current;
        target = current + offset;
    }
    else if (whence == RW_SEEK_END)
    {
        const PHYSFS_sint64 length = PHYSFS_fileLength(file);
        if (length == -1)
        {
            SDL_SetError("Can't find end of file: %s", PhysfsErrorText());
            return -1;
        }
        target = length + offset;
    }
    else
    {
        SDL_SetError("Invalid 'whence' parameter.");
        return -1;
    }
    // Must come before the conversion to unsigned, which would turn a negative target into a huge
    // position.
    if (target < 0)
    {
        SDL_SetError("Attempt to seek past start of file.");
        return -1;
    }
    if (!PHYSFS_seek(file, PHYSFS_uint64(target)))
    {
        SDL_SetError("PhysicsFS error: %s", PhysfsErrorText());
        return -1;
    }
    return target;
}

// Returns complete items, not bytes, as SDL expects: with size 4 and count 3, a file ending after
// 10 bytes gives 2.
static size_t StreamRead(SDL_RWops* stream, void* buffer, size_t size, size_t count)
{
    PHYSFS_File* file = StreamFile(stream);
    const PHYSFS_uint64 wanted = PHYSFS_uint64(size) * count;
    const PHYSFS_sint64 read = PHYSFS_readBytes(file, buffer, wanted);
    // A short read is normal at the end of the file and an error anywhere else.
    if (read < 0 || (PHYSFS_uint64(read) != wanted && !PHYSFS_eof(file)))
    {
        SDL_SetError("PhysicsFS error: %s", PhysfsErrorText());
        return 0;
    }
    // An item size of 0 is legal input, so the division has to be avoided.
    return size == 0 ? 0 : size_t(read) / size;
}

// A partial write sets the SDL error but still reports the complete items: 10 of 12 bytes with
// size 4 give 2.
static size_t StreamWrite(SDL_RWops* stream, const void* buffer, size_t size, size_t count)
{
    const PHYSFS_uint64 wanted = PHYSFS_uint64(size) * count;
    const PHYSFS_sint64 written = PHYSFS_writeBytes(StreamFile(stream), buffer, wanted);
    if (written < 0 || PHYSFS_uint64(written) != wanted)
        SDL_SetError("PhysicsFS error: %s", PhysfsErrorText());
    return written <= 0 || size == 0 ? 0 : size_t(written) / size;
}

// Frees the stream whether or not the file closed properly, so the caller must not use it after
// either result. PHYSFS_close can fail when buffered data can't be flushed, so the result matters
// for written files.
static int StreamClose(SDL_RWops* stream)
{
    const int closed = PHYSFS_close(StreamFile(stream));
    SDL_FreeRW(stream);
    if (!closed)
    {
        SDL_SetError("PhysicsFS error: %s", PhysfsErrorText());
        return -1;
    }
    return 0;
}

// Takes ownership of the handle: the stream closes it later, or it is closed here when no stream
// can be allocated. A null handle means that opening failed, and the PhysicsFS error is passed on
// to SDL.
static SDL_RWops* CreateStream(PHYSFS_File* handle)
{
    if (!handle)
    {
        SDL_SetError("PhysicsFS error: %s", PhysfsErrorText());
        return nullptr;
    }
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream)
    {
        PHYSFS_close(handle);
        return nullptr;
    }
    stream->size = StreamSize;
    stream->seek = StreamSeek;
    stream->read = StreamRead;
    stream->write = StreamWrite;
    stream->close = StreamClose;
    stream->hidden.unknown.data1 = handle;
    return stream;
}

SDL_RWops* PHYSFSRWOPS_openRead(const char* fname)
{
    return CreateStream(PhysfsOpenRegularRead(fname));
}

// PHYSFS_openWrite works in the PhysicsFS write directory and empties an existing file;
// PHYSFSRWOPS_openAppend keeps the contents and writes after them.
SDL_RWops* PHYSFSRWOPS_openWrite(const char* fname)
{
    return CreateStream(PHYSFS_isInit() ? PHYSFS_openWrite(fname) : nullptr);
}

SDL_RWops* PHYSFSRWOPS_openAppend(const char* fname)
{
    return CreateStream(PHYSFS_isInit() ? PHYSFS_openAppend(fname) : nullptr);
}

// Wraps a handle opened elsewhere. After the call it belongs to the stream, even if null is
// returned, so the caller must not close it.
SDL_RWops* PHYSFSRWOPS_makeRWops(PHYSFS_File* handle)
{
    // Checked here because a null argument is the caller's mistake and leaves no PhysicsFS error
    // for CreateStream to report.
    if (!handle)
    {
        SDL_SetError("NULL pointer passed to PHYSFSRWOPS_makeRWops().");
        return nullptr;
    }
    return CreateStream(handle);
}
