#pragma once
// Fixtures of the render tests: the Noop graphics layer, an asset database over the fixture
// trees and their converted cache, and shader objects made from uniform tables.

#include <string>
#include <vector>
#include <kgfx/ShaderBinary.h>
#include <kgfx/kgfx.h>
#include "CaptureSink.h"
#include "KEngine/AssetDatabase.h"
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

    // A shader object on the running layer whose uniform table is `uniforms`, in that order.
    kgfx::ShaderHandle MakeShaderObject(kgfx::ShaderStage stage, const std::vector<kgfx::ShaderUniformDesc>& uniforms);

    // Live objects of the layer, found by their (non-empty) names.
    int CountNamedShaders();
    int CountNamedPrograms();
}
