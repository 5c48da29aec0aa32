/*
 * Brings up what a render test needs and takes it down again: registered types, a graphics layer
 * on the Noop backend, an asset database over mounted folders, and scratch folders on disk. A
 * ShaderFixture has its layer running before its constructor body registers the types, opens the
 * database and mounts the folders. A scratch folder can then be mounted as a further "library".
 * The counting helpers ask the running layer about handles, so they need a live fixture or layer.
 */
#include "RenderTestSupport.h"

#include <unistd.h>
#include <fstream>
#include "KEngine/GameLibraryStaticStorage.h"

namespace render_test
{
    void EnsureTypesRegistered()
    {
        // A static local runs Init on the first call only; later calls just check its stored
        // result again.
        static bool registered = GameLibraryStaticStorage::Get().Init();
        REQUIRE(registered);
    }

    NoopLayer::NoopLayer()
    {
        kgfx::Init init;
        init.type = kgfx::RendererType::Noop;
        REQUIRE(kgfx::init(init));
    }

    NoopLayer::~NoopLayer()
    {
        kgfx::shutdown();
    }

    ShaderFixture::ShaderFixture()
    {
        EnsureTypesRegistered();
        REQUIRE(db.Init());
        PhysfsMount("fixture", "assets");
        PhysfsMount("unconverted", "assets");
        PhysfsMount(RENDER_TEST_CACHE, "library");
    }

    ShaderFixture::~ShaderFixture()
    {
        // The members are destroyed after this body, the database first and then the layer, so the
        // database ends while the graphics layer is still up.
        db.Term();
    }

    int ShaderFixture::CountErrors(const std::string& text) const
    {
        int count = 0;
        // The conditional applies to the whole && expression: a message adds 1 only if it is an
        // error and its entire text is equal.
        for (const CaptureSink::Message& message : log.messages)
            count += message.level == LogLevel::Error && message.text == text ? 1 : 0;
        return count;
    }

    ScratchFolder::ScratchFolder(const std::string& name)
        : root(std::filesystem::temp_directory_path() / ("kelmir-render-" + name + "-" + std::to_string(getpid())))
    {
        // The process id in the name keeps parallel runs apart; removing the folder first clears
        // what an aborted run may have left under the same name.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }

    ScratchFolder::~ScratchFolder()
    {
        std::filesystem::remove_all(root);
    }

    void ScratchFolder::Write(const std::string& path, const void* bytes, size_t size) const
    {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream out(root / path, std::ios::binary);
        out.write(static_cast<const char*>(bytes), std::streamsize(size));
        REQUIRE(out.good());
    }

    void ScratchFolder::CopyConverted(const std::string& from, const std::string& to) const
    {
        std::filesystem::create_directories((root / to).parent_path());
        std::filesystem::copy_file(std::filesystem::path(RENDER_TEST_CACHE) / from, root / to);
    }

    void ScratchFolder::MountAsLibrary() const
    {
        PhysfsMount(ke::string(root.c_str()), "library");
    }

    kgfx::ShaderHandle MakeShaderObject(kgfx::ShaderStage stage, const std::vector<kgfx::ShaderUniformDesc>& uniforms)
    {
        kgfx::ShaderBinary binary;
        binary.stage = stage;
        binary.name = "test";
        binary.uniforms = uniforms;
        binary.source = "void main() {}\n";
        const std::vector<uint8_t> bytes = kgfx::writeShaderBinary(binary);
        // The byte vector dies on return, so the layer is given a copy.
        return kgfx::createShader(kgfx::copy(bytes.data(), uint32_t(bytes.size())));
    }

    // Handles are indices below a small pool size in these tests.
    constexpr uint16_t kProbedHandles = 512;

    int CountNamedShaders()
    {
        int count = 0;
        // Indices 1 to 511 are probed, and an empty name counts as no live object.
        for (uint16_t i = 1; i < kProbedHandles; ++i)
            count += kgfx::getName(kgfx::ShaderHandle{i})[0] != '\0' ? 1 : 0;
        return count;
    }

    int CountNamedPrograms()
    {
        int count = 0;
        for (uint16_t i = 1; i < kProbedHandles; ++i)
            count += kgfx::getName(kgfx::ProgramHandle{i})[0] != '\0' ? 1 : 0;
        return count;
    }
}
