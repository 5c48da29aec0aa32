// The converter's texture option file and the texture fields of model texture records.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "TextureMeta.h"
#include "kyaml/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kyaml::SetErrorHook([](const char*, size_t, kyaml::Location, void*) {});
    const std::string_view text = fuzz::Text(data, size);
    std::string error;
    kconvert::TextureMeta meta;
    kconvert::ReadTextureOptionFile(text, "textures/fuzz.png.meta", meta, error);
    kconvert::TextureMeta fields;
    if (kconvert::ReadTextureMetaFields(text, fields, error))
    {
        // What was read writes and reads back as the same options.
        kconvert::TextureMeta reread;
        if (!kconvert::ReadTextureMetaFields(kconvert::WriteTextureMetaFields(fields), reread, error) ||
            kconvert::WriteTextureMetaFields(reread) != kconvert::WriteTextureMetaFields(fields))
            abort();
    }
    return 0;
}
