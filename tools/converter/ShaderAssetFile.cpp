/*
 * Turns YAML text into the inputs of a shader build: the stage sources, the define lists and the
 * records of a cached entry. A cheap line scan can rule out texts that hold no shader; the full
 * read then parses the text, finds its one Shader object and checks the references and defines.
 * Shader asset and cached record go through the same define reader, so both lists obey the same
 * rules and can be compared regardless of order. Calls share no state: each parses into a local
 * tree, and the nodes taken from it are used while that tree lives.
 */
#include "ShaderAssetFile.h"

#include "MetaRecords.h"

#include <kyaml/kyaml.h>

#include <algorithm>

namespace kconvert
{
    namespace
    {
        // The '$' is part of the prefix, so "Shader$12" matches while "ShaderLibraryMeta" does
        // not.
        bool IsShaderKey(std::string_view key)
        {
            return key == "Shader" || key.substr(0, 7) == "Shader$";
        }

        // The asset file path of a reference text ("path$localId", or a bare
        // path for a file's main object), with '\' read as '/'.
        std::string ReferencedFile(const std::string& reference)
        {
            // Cuts at the last '$', so "a$b.vs$7" gives "a$b.vs". Without a '$', rfind returns
            // npos and min turns that into the full length.
            std::string path = reference.substr(0, std::min(reference.rfind('$'), reference.size()));
            std::replace(path.begin(), path.end(), '\\', '/');
            return path;
        }

        // Works on the text alone and compares whole segments: "a/../b.vs" is refused at its
        // second segment, while "a..b/c.vs" passes. Backslashes must already be '/', as
        // ReferencedFile leaves them.
        bool StaysInsideTree(const std::string& path)
        {
            if (path.empty() || path[0] == '/')
                return false;
            size_t start = 0;
            while (start <= path.size())
            {
                const size_t end = std::min(path.find('/', start), path.size());
                if (path.compare(start, end - start, "..") == 0 && end - start == 2)
                    return false;
                // After the last segment this makes start one more than the size, which ends the
                // loop.
                start = end + 1;
            }
            return true;
        }

        // A missing field leaves the reference empty and so fails as "no source". The extension
        // must be three characters long, and the path longer than that, which also keeps the
        // size() - 3 offset from wrapping. Messages name the key; the caller puts the file name in
        // front.
        bool ReadSourceReference(kyaml::NodeRef shader, const char* key, const char* extension, std::string& path,
                                 std::string& error)
        {
            std::string reference;
            const kyaml::NodeRef field = shader.Find(key);
            if (field.Valid())
                field.Read(reference);
            path = ReferencedFile(reference);
            if (path.empty())
                error = std::string("no \"") + key + "\" source";
            else if (!StaysInsideTree(path))
                error = std::string("\"") + key + "\" refers outside the asset tree: '" + reference + "'";
            else if (path.size() <= 3 || path.compare(path.size() - 3, 3, extension) != 0)
                error = std::string("\"") + key + "\" must refer to a '" + extension + "' file: '" + reference + "'";
            else
                return true;
            return false;
        }

        // Appends to out and takes its size as the entry index in messages, so callers pass an
        // empty list. An absent list counts as no defines, and after a failure the entries read
        // before the bad one remain in out.
        bool ReadDefineList(kyaml::NodeRef list, std::vector<shaderc::ShaderDefine>& out, std::string& error)
        {
            if (!list.Valid())
                return true;
            if (!list.IsSeq())
            {
                error = "\"defines\" is not a list";
                return false;
            }
            for (kyaml::NodeRef item : list.Children())
            {
                shaderc::ShaderDefine define;
                const kyaml::NodeRef name = item.Find("name");
                const kyaml::NodeRef value = item.Find("intValue");
                if (!item.IsMap() || (name.Valid() && !name.Read(define.name)) || (value.Valid() && !value.Read(define.intValue)))
                {
                    error = "\"defines\" entry " + std::to_string(out.size()) + " is not a name and an integer value";
                    return false;
                }
                if (!shaderc::isIdentifier(define.name))
                {
                    error = "\"defines\" entry " + std::to_string(out.size()) + " has no valid name: '" + define.name + "'";
                    return false;
                }
                out.push_back(std::move(define));
            }
            return true;
        }

        // A missing object or field leaves the caller's default in out, and a failed conversion is
        // not reported.
        template<typename T>
        void ReadOptional(kyaml::NodeRef entry, std::string_view key, T& out)
        {
            const kyaml::NodeRef field = entry.Valid() ? entry.Find(key) : kyaml::NodeRef();
            if (field.Valid())
                field.Read(out);
        }

        const shaderc::ShaderDefine* FirstNamed(const std::vector<shaderc::ShaderDefine>& defines, const std::string& name)
        {
            for (const shaderc::ShaderDefine& define : defines)
                if (define.name == name)
                    return &define;
            return nullptr;
        }

        // Checks one direction only, and against the first partner of each name. A list holding
        // A=1 and then A=2 therefore does not even match itself: its second entry is compared with
        // A=1.
        bool EachHasEqualPartner(const std::vector<shaderc::ShaderDefine>& defines,
                                 const std::vector<shaderc::ShaderDefine>& partners)
        {
            for (const shaderc::ShaderDefine& define : defines)
            {
                const shaderc::ShaderDefine* partner = FirstNamed(partners, define.name);
                if (!partner || !(*partner == define))
                    return false;
            }
            return true;
        }
    }

    // Looks at the start of each line without parsing, so an indented "Shader:" nested in another
    // object does not count.
    bool HasShaderEntry(std::string_view assetText)
    {
        size_t start = 0;
        while (start < assetText.size())
        {
            const size_t end = std::min(assetText.find('\n', start), assetText.size());
            const std::string_view line = assetText.substr(start, end - start);
            if (line.substr(0, 7) == "Shader:" || line.substr(0, 7) == "Shader$")
                return true;
            start = end + 1;
        }
        return false;
    }

    bool ReadShaderAsset(std::string_view assetText, const std::string& fileName, ShaderAssetSources& out,
                         std::string& error)
    {
        kyaml::Tree tree;
        if (!kyaml::Parse(tree, assetText, fileName) || !tree.Root().IsMap())
        {
            error = fileName + ": not a YAML map of objects";
            return false;
        }
        kyaml::NodeRef shader;
        for (kyaml::NodeRef entry : tree.Root().Children())
        {
            if (!IsShaderKey(entry.Key()))
                continue;
            if (shader.Valid())
            {
                error = fileName + ": more than one Shader object; their binaries would share one cache entry";
                return false;
            }
            // The loop goes on after the first hit so that a second Shader object is noticed.
            shader = entry;
        }
        if (!shader.Valid() || !shader.IsMap())
        {
            error = fileName + ": no Shader object";
            return false;
        }
        // The define reader appends, so results of an earlier call must go first. Up to this point
        // a failure leaves out untouched; after it, out may be partly filled.
        out = {};
        // The first check that fails stops the rest, so error holds one reason, which then gets
        // the file name in front.
        if (!ReadSourceReference(shader, "vs", ".vs", out.vertexPath, error) ||
            !ReadSourceReference(shader, "fs", ".fs", out.fragmentPath, error) ||
            !ReadDefineList(shader.Find("defines"), out.defines, error))
        {
            error = fileName + ": " + error;
            return false;
        }
        return true;
    }

    std::vector<shaderc::ShaderDefine> GlobalShaderDefines(std::string_view settingsText)
    {
        int ssaoDownsample = 0;
        bool hardShadows = false;
        kyaml::Tree tree;
        // A text that does not parse gives the defaults, just like an empty one.
        if (!settingsText.empty() && kyaml::Parse(tree, settingsText, "resources/settings.asset"))
        {
            ReadOptional(FindTypedEntry(tree, "RenderSettings"), "ssaoDownsample", ssaoDownsample);
            ReadOptional(FindTypedEntry(tree, "ShadowSettings"), "hardShadows", hardShadows);
        }
        // SSAO_DOWNSAMPLE is listed even when 0, but HARD_SHADOWS is left out when off. Switching
        // shadows thus changes the length of the list, which SameDefineSets notices.
        std::vector<shaderc::ShaderDefine> defines{{"SSAO_DOWNSAMPLE", ssaoDownsample}};
        if (hardShadows)
            defines.push_back({"HARD_SHADOWS", 1});
        return defines;
    }

    bool ReadShaderLibraryMeta(std::string_view text, shaderc::ShaderLibraryMeta& out)
    {
        kyaml::Tree tree;
        if (!kyaml::Parse(tree, text))
            return false;
        const kyaml::NodeRef entry = FindTypedEntry(tree, "ShaderLibraryMeta");
        if (!entry.Valid())
            return false;
        out = {};
        // A record without the field reads as version 0, whatever default the struct carries.
        out.importerVersion = 0;
        const kyaml::NodeRef version = entry.Find("importerVersion");
        if (version.Valid() && !version.Read(out.importerVersion))
            return false;
        // Missing dates give an empty list, but one entry that does not convert rejects the whole
        // record.
        const kyaml::NodeRef dates = entry.Find("modificationDates");
        if (dates.Valid())
        {
            if (!dates.IsSeq())
                return false;
            for (kyaml::NodeRef item : dates.Children())
            {
                shaderc::AssetWithModificationDate date;
                const kyaml::NodeRef path = item.Find("assetPath");
                const kyaml::NodeRef time = item.Find("modificationDate");
                if (!item.IsMap() || (path.Valid() && !path.Read(date.assetPath)) ||
                    (time.Valid() && !time.Read(date.modificationDate)))
                    return false;
                out.modificationDates.push_back(std::move(date));
            }
        }
        std::string error;
        return ReadDefineList(entry.Find("defines"), out.defines, error);
    }

    bool SameDefineSets(const std::vector<shaderc::ShaderDefine>& a, const std::vector<shaderc::ShaderDefine>& b)
    {
        // Both directions are needed: every entry of {A=1, A=1} has a partner in {A=1, B=2}, but B
        // has none the other way.
        return a.size() == b.size() && EachHasEqualPartner(a, b) && EachHasEqualPartner(b, a);
    }
}
