#pragma once
// Registers the "compress" and "decompress" commands: each turns the file named by its first
// argument into the file named by its second.

#include "KEngine/Cmd.h"
#include "KEngine/System.h"

class CompressionSystem : public System<CompressionSystem>
{
public:
    class Handler : public Cmd::Handler
    {
    public:
        void Handle(tinystl::string_view name, const ke::vector<tinystl::string_view>& args) override;
    };

    bool Init() override;
};
