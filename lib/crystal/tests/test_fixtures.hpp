// Small fixtures shared by the crystal tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "crystal/atoms.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Test_Fixtures {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Atom_Lists::Atom_Type;
using LTCX_Math::Vec3;

// An atom list from labels and positions, everything else at its default.
inline Atom_List_Type Atoms(std::initializer_list<std::pair<const char*, Vec3<float>>> list) {
    Atom_List_Type a;
    for (const auto& [lab, x] : list) {
        Atom_Type t;
        t.Label = lab;
        t.X = x;
        a.Atom.push_back(t);
    }
    a.N_Atoms = int(a.Atom.size());
    return a;
}

// A space group built from its symbol; a failure fails the calling test.
inline LTCX_Crystallographic_Symmetry::Space_Group_Type Group(const char* symbol) {
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, g);
    EXPECT_FALSE(LTCX_Crystallographic_Symmetry::ERR_Symm) << symbol;
    return g;
}

}  // namespace Test_Fixtures
