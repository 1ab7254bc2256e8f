// Glyptor as the walks take it (ui/walk.hpp): each road from a fresh start
// in a folder of its own (Road_Folder).
#pragma once

#include <memory>

#include "glyptor/glyptor.hpp"
#include "ui/tests/walk_support.hpp"

namespace Glyptor_Testing {

inline LTCX_UI::Walked_Program Walked() {
    LTCX_UI::Walked_Program p;
    p.name = "glyptor";
    // What the example session types (examples/glyptor/session.txt).
    p.typed_first = {{Glyptor::Id::Dialog, Glyptor::Id::Cell_Axes, "5.512 7.031 9.224"},
                     {Glyptor::Id::Dialog, Glyptor::Id::Cell_Angles, "90 104.3 90"},
                     {Glyptor::Id::Dialog, Glyptor::Id::Point, "0.2624 0.2624 0.2624"}};
    p.run = [=](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("glyptor", {});
        auto s = std::make_unique<Glyptor::Glyptor_State>();
        Glyptor::Glyptor_Main(kit, *s);
    };
    return p;
}

}  // namespace Glyptor_Testing
