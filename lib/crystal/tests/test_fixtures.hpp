// Small fixtures shared by the crystal tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// The rows of a reference file in tests/data (fields separated by '|';
// blank lines and lines starting with '#' skipped). Empty when the file
// cannot be read.
inline std::vector<std::vector<std::string>> Reference_Rows(const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/" + name);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        for (std::string part; std::getline(ss, part, '|');) fields.push_back(part);
        rows.push_back(fields);
    }
    return rows;
}

// A space group built from its symbol; a failure fails the calling test.
inline LTCX_Crystallographic_Symmetry::Space_Group_Type Group(const char* symbol) {
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, g);
    EXPECT_FALSE(LTCX_Crystallographic_Symmetry::ERR_Symm) << symbol;
    return g;
}

}  // namespace Test_Fixtures
