#pragma once
// Node type marks. Each bit is set and cleared independently.

#include <cstdint>

namespace kyaml
{
    using id_type = uint32_t;
    inline constexpr id_type NONE = 0xFFFFFFFFu;

    using NodeType = uint16_t;

    enum NodeTypeBits : NodeType
    {
        NOTYPE = 0,
        VAL = 1 << 0,      // has a scalar value
        KEY = 1 << 1,      // has a key (child of a map)
        MAP = 1 << 2,      // is a mapping
        SEQ = 1 << 3,      // is a sequence
        DOC = 1 << 4,      // is a document of a stream
        STREAM = 1 << 5,   // root holding several documents (always with SEQ)
        KEYTAG = 1 << 6,   // key has a tag (text in KeyTag)
        VALTAG = 1 << 7,   // value or container has a tag
        KEYANCH = 1 << 8,  // key has an anchor
        VALANCH = 1 << 9,  // value or container has an anchor
        // Style marks: the scalar is a string. The emitter then also quotes
        // texts that other YAML readers would take for null, bool or number.
        // Set by the parser for quoted scalars and by the string writers.
        KEY_STR = 1 << 10,
        VAL_STR = 1 << 11,

        KEYVAL = KEY | VAL,
        KEYMAP = KEY | MAP,
        KEYSEQ = KEY | SEQ,
        // The ten structural marks (without the string styles).
        TYPE_BITS = VAL | KEY | MAP | SEQ | DOC | STREAM | KEYTAG | VALTAG | KEYANCH | VALANCH,
        ALL_BITS = TYPE_BITS | KEY_STR | VAL_STR,
    };
}
