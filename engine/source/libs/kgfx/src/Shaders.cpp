// Shaders, programs and the uniform registry.

#include <algorithm>
#include <cstring>

#include "Backend.h"
#include "Resources.h"

namespace kgfx
{
    namespace
    {
        bool isDeclarableType(UniformType::Enum type)
        {
            return type == UniformType::Sampler || type == UniformType::Vec4 || type == UniformType::Mat3
                   || type == UniformType::Mat4;
        }
    }

    // Drops one reference and queues the shader when the last one goes. A shader linked into two
    // programs counts 3; destroying its handle leaves 2, so both programs keep it. The check for
    // zero stops a surplus call from queuing the shader twice.
    void releaseShaderReference(Context& ctx, ShaderHandle handle)
    {
        ShaderRecord& shader = ctx.shaders[handle.idx];
        if (shader.refs > 0 && --shader.refs == 0)
            ctx.destroyedShaders.push_back(handle);
    }

    // One live record exists per name, shared by direct callers and the shaders that declare it. A
    // repeat call with the same type returns the same handle with one more reference, so each
    // successful call needs its own destroy.
    UniformHandle createUniform(const char* name, UniformType::Enum type, uint16_t num)
    {
        if (!checkContext("createUniform"))
            return invalidHandle<UniformHandle>();
        Context& ctx = *g_context;
        if (!name || !*name || !isDeclarableType(type) || num == 0)
        {
            KGFX_ERROR("createUniform: invalid uniform '%s'", name ? name : "");
            return invalidHandle<UniformHandle>();
        }
        if (isPredefinedUniform(name))
        {
            KGFX_ERROR("createUniform: '%s' is predefined by the layer", name);
            return invalidHandle<UniformHandle>();
        }
        const auto found = ctx.uniformsByName.find(name);
        if (found != ctx.uniformsByName.end())
        {
            UniformRecord& uniform = ctx.uniforms[found->second];
            if (uniform.type != type)
            {
                KGFX_ERROR("createUniform: '%s' already exists with another type", name);
                return invalidHandle<UniformHandle>();
            }
            // The array grows but does not shrink: with 4 elements stored, a request for 8 keeps
            // the first 4 values and zeroes the rest, while a request for 2 just adds a reference.
            if (num > uniform.num)
            {
                uniform.num = num;
                uniform.value.resize(size_t(num) * uniformElementFloats(type), 0.0f);
            }
            ++uniform.refs;
            return UniformHandle{found->second};
        }
        const uint16_t idx = ctx.uniformPool.alloc();
        if (idx == UINT16_MAX)
        {
            KGFX_ERROR("createUniform: too many uniforms");
            return invalidHandle<UniformHandle>();
        }
        UniformRecord& uniform = ctx.uniforms[idx];
        uniform.name = name;
        uniform.type = type;
        uniform.num = num;
        uniform.refs = 1;
        uniform.value.assign(size_t(num) * uniformElementFloats(type), 0.0f);
        ctx.uniformsByName.emplace(uniform.name, idx);
        return UniformHandle{idx};
    }

    void getUniformInfo(UniformHandle handle, UniformInfo& info)
    {
        // Reset first, so a rejected handle leaves defaults and not old data, and so the last
        // byte, which strncpy is kept from writing, still ends a name that was cut.
        info = UniformInfo{};
        if (!checkHandle(&Context::uniformPool, handle.idx, "getUniformInfo", "uniform"))
            return;
        const UniformRecord& uniform = g_context->uniforms[handle.idx];
        strncpy(info.name, uniform.name.c_str(), sizeof(info.name) - 1);
        info.type = uniform.type;
        info.num = uniform.num;
    }

    void destroy(UniformHandle handle)
    {
        if (!g_context)
            return;
        if (!checkHandle(&Context::uniformPool, handle.idx, "destroy", "uniform"))
            return;
        Context& ctx = *g_context;
        UniformRecord& uniform = ctx.uniforms[handle.idx];
        // Other holders keep the uniform, its value and its handle: with 2 references, the first
        // destroy stops here at 1.
        if (--uniform.refs > 0)
            return;
        // The name is freed at once, so a later createUniform with it makes a new record while the
        // old handle waits in the queue.
        ctx.uniformsByName.erase(uniform.name);
        ctx.uniformPool.kill(handle.idx);
        ctx.destroyedUniforms.push_back(handle);
    }

    ShaderHandle createShader(const Memory* mem)
    {
        // Takes over mem from here on, so callers must not touch it afterwards, whatever the
        // result.
        MemoryGuard guard{mem};

        if (!checkContext("createShader"))
            return invalidHandle<ShaderHandle>();
        Context& ctx = *g_context;
        ShaderBinary binary;
        std::string error;
        if (!mem || !parseShaderBinary(mem->data, mem->size, binary, error))
        {
            // The parser reads the name before the tables, so a shader that fails later is still
            // named here. With a null mem the parser has not run and error is empty, hence the
            // fixed text.
            KGFX_ERROR("createShader: shader '%s' rejected: %s", binary.name.empty() ? "(unnamed)" : binary.name.c_str(),
                       mem ? error.c_str() : "no data");
            return invalidHandle<ShaderHandle>();
        }
        const uint16_t idx = ctx.shaderPool.alloc();
        if (idx == UINT16_MAX)
        {
            KGFX_ERROR("createShader: too many shaders");
            return invalidHandle<ShaderHandle>();
        }
        ShaderRecord record;
        record.stage = binary.stage;
        record.binaryName = binary.name;
        record.refs = 1;
        bool uniformsOk = true;
        for (const ShaderUniformDesc& desc : binary.uniforms)
        {
            // Predefined uniforms get no record and no reference, so getShaderUniforms does not
            // list them.
            if (isPredefinedUniform(desc.name.c_str()))
                continue;
            // Each handle pushed below stands for one reference. A type clash with an existing
            // uniform of the same name fails the whole shader.
            const UniformHandle uniform = createUniform(desc.name.c_str(), desc.type, desc.num);
            if (!isValid(uniform))
            {
                uniformsOk = false;
                break;
            }
            record.uniforms.push_back(uniform);
        }
        if (!uniformsOk || !ctx.backend->createShader(ShaderHandle{idx}, binary))
        {
            if (!uniformsOk)
                KGFX_ERROR("createShader: shader '%s' has a conflicting uniform", binary.name.c_str());
            // Gives back exactly the references taken so far. Uniforms with other holders survive;
            // those that reach zero are queued.
            for (UniformHandle uniform : record.uniforms)
                destroy(uniform);
            // No record was stored for this slot, so it is released at once instead of going
            // through the destroyed list.
            ctx.shaderPool.kill(idx);
            ctx.shaderPool.release(idx);
            return invalidHandle<ShaderHandle>();
        }
        ctx.shaders[idx] = std::move(record);
        return ShaderHandle{idx};
    }

    // Returns the full count even when fewer handles fit: with 5 uniforms and a max of 3 it copies
    // 3 and returns 5. Null for uniforms just asks for the count.
    uint16_t getShaderUniforms(ShaderHandle handle, UniformHandle* uniforms, uint16_t max)
    {
        if (!checkHandle(&Context::shaderPool, handle.idx, "getShaderUniforms", "shader"))
            return 0;
        const std::vector<UniformHandle>& list = g_context->shaders[handle.idx].uniforms;
        if (uniforms)
            std::copy_n(list.begin(), std::min<size_t>(max, list.size()), uniforms);
        return uint16_t(list.size());
    }

    void setName(ShaderHandle handle, const char* name, int32_t length)
    {
        if (checkHandle(&Context::shaderPool, handle.idx, "setName", "shader"))
            storeName(g_context->shaders[handle.idx], NamedObject::Shader, handle.idx, name, length);
    }

    const char* getName(ShaderHandle handle)
    {
        if (!g_context || !g_context->shaderPool.isAlive(handle.idx))
            return "";
        return g_context->shaders[handle.idx].name.c_str();
    }

    void destroy(ShaderHandle handle)
    {
        if (!g_context)
            return;
        if (!checkHandle(&Context::shaderPool, handle.idx, "destroy", "shader"))
            return;
        // Drops the reference that createShader set. Programs linked to the shader hold their own,
        // so its record stays in use for them.
        g_context->shaderPool.kill(handle.idx);
        releaseShaderReference(*g_context, handle);
    }

    namespace
    {
        ProgramHandle linkProgram(ShaderHandle vsh, ShaderHandle fsh)
        {
            if (!checkHandle(&Context::shaderPool, vsh.idx, "createProgram", "vertex shader")
                || !checkHandle(&Context::shaderPool, fsh.idx, "createProgram", "fragment shader"))
                return invalidHandle<ProgramHandle>();
            Context& ctx = *g_context;
            if (ctx.shaders[vsh.idx].stage != ShaderStage::Vertex || ctx.shaders[fsh.idx].stage != ShaderStage::Fragment)
            {
                KGFX_ERROR("createProgram: '%s' + '%s' are not a vertex and a fragment shader",
                           ctx.shaders[vsh.idx].binaryName.c_str(), ctx.shaders[fsh.idx].binaryName.c_str());
                return invalidHandle<ProgramHandle>();
            }
            const uint16_t idx = ctx.programPool.alloc();
            if (idx == UINT16_MAX)
            {
                KGFX_ERROR("createProgram: too many programs");
                return invalidHandle<ProgramHandle>();
            }
            if (!ctx.backend->createProgram(ProgramHandle{idx}, vsh, fsh))
            {
                ctx.programPool.kill(idx);
                ctx.programPool.release(idx);
                return invalidHandle<ProgramHandle>();
            }
            ProgramRecord& program = ctx.programs[idx];
            // Clears whatever an earlier program left in this slot, its name included.
            program = ProgramRecord{};
            program.vsh = vsh;
            program.fsh = fsh;
            // Counted only after the backend accepted the program, so the failure paths above have
            // no references to undo.
            ++ctx.shaders[vsh.idx].refs;
            ++ctx.shaders[fsh.idx].refs;
            return ProgramHandle{idx};
        }
    }

    ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders)
    {
        // Linking must come first. It raises a new shader from 1 reference to 2, so the destroy
        // calls below leave 1 for the program; shaders destroyed earlier would fail the handle
        // check.
        const ProgramHandle program = linkProgram(vsh, fsh);
        // The caller hands the shaders over whether or not the program links.
        if (destroyShaders && g_context)
        {
            // Asked first because destroy logs an error for a handle that is not alive.
            if (g_context->shaderPool.isAlive(vsh.idx))
                destroy(vsh);
            // The same shader passed twice is destroyed once.
            if (fsh.idx != vsh.idx && g_context->shaderPool.isAlive(fsh.idx))
                destroy(fsh);
        }
        return program;
    }

    void setName(ProgramHandle handle, const char* name, int32_t length)
    {
        if (checkHandle(&Context::programPool, handle.idx, "setName", "program"))
            storeName(g_context->programs[handle.idx], NamedObject::Program, handle.idx, name, length);
    }

    const char* getName(ProgramHandle handle)
    {
        if (!g_context || !g_context->programPool.isAlive(handle.idx))
            return "";
        return g_context->programs[handle.idx].name.c_str();
    }

    void destroy(ProgramHandle handle)
    {
        if (!g_context)
            return;
        if (!checkHandle(&Context::programPool, handle.idx, "destroy", "program"))
            return;
        // The references to both shaders are not dropped here, so the shaders stay held while the
        // program waits in the queue.
        g_context->programPool.kill(handle.idx);
        g_context->destroyedPrograms.push_back(handle);
    }
}
