#pragma once
// Fixtures of the render tests: the Noop graphics layer, an asset database over the fixture
// trees and their converted cache, and shader objects made from uniform tables.

#include <filesystem>
#include <string>
#include <vector>
#include <kgfx/ShaderBinary.h>
#include <kgfx/kgfx.h>
#include "CaptureSink.h"
#include "KEngine/Resources/AssetDatabase.h"
#include "TestSupport.h"

namespace render_test
{
    // Registers the module's types and importers by name, once per process.
    void EnsureTypesRegistered();

    struct NoopLayer
    {
        NoopLayer();
        ~NoopLayer();
    };

    // fixture/ and unconverted/ mounted as "assets", the converted fixture as "library".
    struct ShaderFixture
    {
        CaptureSink log;
        NoopLayer layer;
        AssetDatabase db;

        ShaderFixture();
        ~ShaderFixture();

        template <typename T>
        tinystl::shared_ptr<T> Load(const char* path)
        {
            return tinystl::static_pointer_cast<T>(db.Load(ke::string_view(path), T::TypeOf()));
        }
        AssetDatabase_BinaryImporterHandle Handle(const char* assetFilePath) { return AssetDatabase_BinaryImporterHandle(&db, assetFilePath); }
        bool HasError(const std::string& text) const { return log.Contains(LogLevel::Error, text); }
        int CountErrors(const std::string& text) const;
    };

    // A folder of its own under the system's temporary folder for one test, removed afterwards.
    struct ScratchFolder
    {
        std::filesystem::path root;

        explicit ScratchFolder(const std::string& name);
        ~ScratchFolder();
        void Write(const std::string& path, const void* bytes, size_t size) const;
        void Write(const std::string& path, const std::string& text) const { Write(path, text.data(), text.size()); }
        // Copies a file of the converted fixture cache.
        void CopyConverted(const std::string& from, const std::string& to) const;
        void MountAsLibrary() const;
    };

    // A shader object on the running layer whose uniform table is `uniforms`, in that order.
    kgfx::ShaderHandle MakeShaderObject(kgfx::ShaderStage stage, const std::vector<kgfx::ShaderUniformDesc>& uniforms);

    // Live objects of the layer, found by their (non-empty) names.
    int CountNamedShaders();
    int CountNamedPrograms();
}
