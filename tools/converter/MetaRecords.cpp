/*
 * Converts two library record structs to and from one-key YAML texts, and picks a single option
 * out of a model's option file. Writers fill a tree under a key named after the type and emit it;
 * readers parse into a local tree and locate that key through FindTypedEntry. Field names are
 * spelled out once in a writer and once in its reader and must stay equal, because a field that is
 * not found counts as absent, not as an error.
 */
#include "MetaRecords.h"

#include <kyaml/kyaml.h>

namespace kconvert
{
    namespace
    {
        // An empty list still writes its key as a sequence, so reading it back clears the target
        // instead of leaving it alone.
        void WriteList(kyaml::NodeRef parent, std::string_view key, const std::vector<std::string>& items)
        {
            kyaml::NodeRef list = parent.AppendChild(key);
            list.SetType(kyaml::KEYSEQ);
            for (const std::string& item : items)
                list.AppendChild() << item;
        }

        // An absent field is a success that leaves out unchanged; only a present value that does
        // not convert gives false. A fresh TextureLibraryMeta read from a text without
        // importerVersion therefore keeps 14.
        template<typename T>
        bool ReadField(kyaml::NodeRef entry, std::string_view key, T& out)
        {
            const kyaml::NodeRef field = entry.Find(key);
            return !field.Valid() || field.Read(out);
        }

        // A present sequence replaces the old items, an absent one keeps them, and a value of
        // another kind fails before out is touched.
        bool ReadList(kyaml::NodeRef entry, std::string_view key, std::vector<std::string>& out)
        {
            const kyaml::NodeRef field = entry.Find(key);
            if (!field.Valid())
                return true;
            if (!field.IsSeq())
                return false;
            out.clear();
            for (kyaml::NodeRef item : field.Children())
            {
                std::string text;
                item.Read(text);
                out.push_back(std::move(text));
            }
            return true;
        }

        // The record's entry in a parsed text; a null ref when there is none.
        kyaml::NodeRef ParseRecord(std::string_view text, std::string_view typeName, kyaml::Tree& tree)
        {
            // The caller supplies the tree because the returned ref is used after this function
            // ends and refers to the tree's nodes.
            if (!kyaml::Parse(tree, text))
                return {};
            return FindTypedEntry(tree, typeName);
        }

        // The key is the bare type name with no '$' part, a form FindTypedEntry compares whole.
        kyaml::NodeRef AppendRecord(kyaml::Tree& tree, std::string_view typeName)
        {
            kyaml::NodeRef root = tree.Root();
            root.SetType(kyaml::MAP);
            kyaml::NodeRef record = root.AppendChild(typeName);
            record.SetType(kyaml::KEYMAP);
            return record;
        }
    }

    kyaml::NodeRef FindTypedEntry(kyaml::Tree& tree, std::string_view typeName)
    {
        for (kyaml::NodeRef entry : tree.Root().Children())
        {
            std::string_view key = entry.Key();
            // Searching from the end cuts only the last suffix: "ModelMeta$7" becomes "ModelMeta",
            // and "A$B$2" becomes "A$B". If several keys match, the first in document order wins.
            const size_t dollar = key.rfind('$');
            if (dollar != std::string_view::npos)
                key = key.substr(0, dollar);
            if (key == typeName)
                return entry;
        }
        return {};
    }

    std::string WriteMetaYaml(const TextureLibraryMeta& meta)
    {
        kyaml::Tree tree;
        kyaml::NodeRef record = AppendRecord(tree, "TextureLibraryMeta");
        record.AppendChild("importerVersion") << meta.importerVersion;
        record.AppendChild("changeDate") << meta.changeDate;
        record.AppendChild("metaChangeDate") << meta.metaChangeDate;
        record.AppendChild("isCompressed") << meta.isCompressed;
        return kyaml::Emit(tree);
    }

    std::string WriteMetaYaml(const LibraryMeshMeta& meta)
    {
        kyaml::Tree tree;
        kyaml::NodeRef record = AppendRecord(tree, "LibraryMeshMeta");
        record.AppendChild("lastAssetChangeTime") << meta.lastAssetChangeTime;
        record.AppendChild("lastMetaChangeTime") << meta.lastMetaChangeTime;
        record.AppendChild("importerVersion") << meta.importerVersion;
        WriteList(record, "listOfMeshes", meta.listOfMeshes);
        WriteList(record, "listOfAnimations", meta.listOfAnimations);
        WriteList(record, "listOfTextures", meta.listOfTextures);
        WriteList(record, "listOfMaterials", meta.listOfMaterials);
        return kyaml::Emit(tree);
    }

    bool ReadMetaYaml(std::string_view text, TextureLibraryMeta& out)
    {
        kyaml::Tree tree;
        const kyaml::NodeRef entry = ParseRecord(text, "TextureLibraryMeta", tree);
        // The chain stops at the first field that fails: with a bad changeDate, importerVersion is
        // already taken from the text while metaChangeDate and isCompressed keep their former
        // values.
        return entry.Valid() && ReadField(entry, "importerVersion", out.importerVersion) &&
               ReadField(entry, "changeDate", out.changeDate) && ReadField(entry, "metaChangeDate", out.metaChangeDate) &&
               ReadField(entry, "isCompressed", out.isCompressed);
    }

    bool ReadMetaYaml(std::string_view text, LibraryMeshMeta& out)
    {
        kyaml::Tree tree;
        const kyaml::NodeRef entry = ParseRecord(text, "LibraryMeshMeta", tree);
        // Scalars are read before the lists, so a bad version leaves all four lists untouched.
        return entry.Valid() && ReadField(entry, "lastAssetChangeTime", out.lastAssetChangeTime) &&
               ReadField(entry, "lastMetaChangeTime", out.lastMetaChangeTime) &&
               ReadField(entry, "importerVersion", out.importerVersion) &&
               ReadList(entry, "listOfMeshes", out.listOfMeshes) &&
               ReadList(entry, "listOfAnimations", out.listOfAnimations) &&
               ReadList(entry, "listOfTextures", out.listOfTextures) &&
               ReadList(entry, "listOfMaterials", out.listOfMaterials);
    }

    bool ReadModelOptionFile(std::string_view text, std::string_view fileName, bool& precalculatePhysics, std::string& error)
    {
        kyaml::Tree tree;
        if (!kyaml::Parse(tree, text, fileName))
        {
            error = "the option file is not valid YAML";
            return false;
        }
        // A valid file without a ModelMeta key, or without the option in it, is a success and the
        // caller's value stands. Testing entry first keeps Find from being called on a null ref.
        const kyaml::NodeRef entry = FindTypedEntry(tree, "ModelMeta");
        const kyaml::NodeRef field = entry.Valid() ? entry.Find("precalculatePhysics") : kyaml::NodeRef();
        if (field.Valid() && !field.Read(precalculatePhysics))
        {
            error = "precalculatePhysics is not a boolean";
            return false;
        }
        return true;
    }
}
