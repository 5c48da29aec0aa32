/*
 * Builds its text line by line from a generator with a constant seed, so repeated calls with one
 * count give equal documents. Each object draws its values in turn, and the ids follow the loop
 * index.
 */
#pragma once
// A generated scene-like YAML document: a sequence of objects with ids,
// names, flags, small vectors as flow maps, a tag list and references.

#include "TestRandom.h"

#include <cstdint>
#include <string>

namespace kyaml::test
{
    inline std::string MakeSceneDocument(int objects)
    {
        TestRandom random(0x9E3779B97F4A7C15ull);
        auto next = [&random](int range) { return int(random(size_t(range))); };
        // Gives -62.5 to 62.5 in steps of 1/32. to_string writes six decimals, so even "0.000000"
        // has the eight characters that erase(8) needs, and "-62.500000" is cut to "-62.5000".
        auto coord = [&next] { return std::to_string((next(4001) - 2000) / 32.0).erase(8); };
        static const char* kTypes[] = {"Mesh", "Light", "Camera", "Empty", "ParticleEmitter"};
        std::string doc;
        doc.reserve(size_t(objects) * 320);
        doc += "objects:\n";
        for (int i = 0; i < objects; ++i)
        {
            std::string id = std::to_string(i);
            doc += "  - id: " + id + "\n";
            doc += "    name: GameObject_" + id + "\n";
            doc += std::string("    type: ") + kTypes[next(5)] + "\n";
            doc += std::string("    visible: ") + (next(4) ? "true" : "false") + "\n";
            doc += "    position: {x: " + coord() + ", y: " + coord() + ", z: " + std::to_string(next(4)) + "}\n";
            doc += "    rotation: {x: 0, y: " + std::to_string(next(101) / 128.0).erase(6) + ", z: 0, w: " +
                   std::to_string(next(129) / 128.0).erase(6) + "}\n";
            doc += "    scale: {x: 1, y: 1, z: " + std::to_string(1 + next(4) / 2.0).erase(3) + "}\n";
            doc += "    mass: " + std::to_string(next(10000) / 16.0).erase(7) + "\n";
            doc += "    tags: [" + std::to_string(next(4)) + ", 0, 0, " + std::to_string(next(8)) + "]\n";
            // Yields -1 or the id of an earlier object, so references point backwards: object 0
            // gets -1, object 2 gets -1, 0 or 1.
            doc += "    parent: " + std::to_string(next(i + 1) - 1) + "\n";
            doc += "    material: materials/mat_" + std::to_string(next(64)) + ".mat\n";
        }
        return doc;
    }
}
