/*
 * Puts one shared handler behind both command names; it passes the name on to
 * Compression::RunFileCommand, which picks the direction from it.
 */
#include "KEngine/CompressionSystem.h"

#include "KEngine/Compression.h"

static SystemRegistrator<CompressionSystem> compressionSystemRegistrator("CompressionSystem");

void CompressionSystem::Handler::Handle(tinystl::string_view name, const ke::vector<tinystl::string_view>& args)
{
    Compression::RunFileCommand(name, args);
}

bool CompressionSystem::Init()
{
    // Without a Cmd instance nothing is registered, yet Init still succeeds.
    if (Cmd::Get() != nullptr)
    {
        tinystl::shared_ptr<Cmd::Handler> handler = tinystl::make_shared<Handler>();
        Cmd::Get()->AddHandler("decompress", handler);
        Cmd::Get()->AddHandler("compress", handler);
    }
    return true;
}
