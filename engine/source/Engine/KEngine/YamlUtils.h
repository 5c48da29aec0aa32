#pragma once
// Helpers on kyaml trees used by the serialization layer and the asset database.

namespace kyaml
{
    class NodeRef;
}

namespace YamlUtils
{
    // Copies the subtree under `from` onto `to` in place: maps are overlaid key
    // by key (existing keys keep their position, new keys are appended),
    // sequences replace the destination's elements. `to` takes from's key only
    // when duplicateKey is set.
    void DuplicateSerialized(kyaml::NodeRef from, kyaml::NodeRef to, bool duplicateKey);
}
