// Ferrisk as the walks take it (ui/walk.hpp): each road from a fresh start
// in a folder of its own (Road_Folder).
#pragma once

#include <memory>

#include "ferrisk/ferrisk.hpp"
#include "ui/tests/walk_support.hpp"

namespace Ferrisk_Testing {

inline LTCX_UI::Walked_Program Walked() {
    LTCX_UI::Walked_Program p;
    p.name = "ferrisk";
    // What the example session types (examples/ferrisk/session.txt).
    p.typed_first = {{Ferrisk::Id::Dialog, Ferrisk::Id::Atom, "0.305 0.305 0 0 0 1"},
                     {Ferrisk::Id::Dialog, Ferrisk::Id::Cell_Axes, "4.87 4.87 3.3"},
                     {Ferrisk::Id::Dialog, Ferrisk::Id::Cell_Angles, "90 90 90"}};
    p.run = [=](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("ferrisk", {});
        auto s = std::make_unique<Ferrisk::Ferrisk_State>();
        Ferrisk::Ferrisk_Main(kit, *s);
    };
    return p;
}

}  // namespace Ferrisk_Testing
