// Small builders shared by the structure-factor tests: atoms, groups and
// reflection lists, and the cctbx reference cases.
#pragma once

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "structure_factors/strfac_lists.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Strfac_Test {

using namespace LTCX_Structure_Factors;
using LTCX_Reflections_Utilities::Reflection_Type;

// The label is always the element plus "1", so two atoms of one element share a label unless the
// caller overwrites it, as Read_Reference does. The element serves as both chemical and scattering
// symbol.
inline Atom_Type Make_Atom(const std::string& element, float x, float y, float z, float biso, float occ) {
    Atom_Type a;
    a.Label = element + "1";
    a.Chem_Symbol = element;
    a.Scatt_Symbol = element;
    a.X = {x, y, z};
    a.Biso = biso;
    a.Occ = occ;
    return a;
}

// Switches an atom already built to anisotropic by setting the kind and the six values together;
// Biso keeps its earlier value.
inline void Make_Aniso(Atom_Type& a, const std::array<float, 6>& beta) {
    a.Thermal_Kind = "aniso";
    a.Aniso = beta;
}

// The count is taken before the move, because the moved-from vector no longer has a dependable
// size.
inline Atom_List_Type Make_List(std::vector<Atom_Type> atoms) {
    Atom_List_Type l;
    l.N_Atoms = int(atoms.size());
    l.Atom = std::move(atoms);
    return l;
}

// EXPECT_FALSE does not stop the test: an unknown symbol marks it failed, with the symbol in the
// message, and g is still returned.
inline Space_Group_Type Make_Group(const std::string& symbol) {
    Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, g);
    EXPECT_FALSE(LTCX_Crystallographic_Symmetry::ERR_Symm) << symbol;
    return g;
}

// The caller supplies sin(theta)/lambda; it is not derived from h, k, l and a cell, so the two
// have to be given consistently.
inline Reflection_Type Make_Reflection(int h, int k, int l, float stol) {
    Reflection_Type r;
    r.H = {h, k, l};
    r.Mult = 1;
    r.SinTh_Lda = stol;
    return r;
}

inline Refl_List_Type Make_Reflections(std::vector<Reflection_Type> refl) {
    Refl_List_Type l;
    l.NRef = int(refl.size());
    l.Ref = std::move(refl);
    return l;
}

// One structure and radiation of the cctbx reference file.
struct Reference_Case {
    std::string name, radiation, group;
    std::optional<float> wavelength;
    Atom_List_Type atoms;
    struct Row {
        std::array<int, 3> h;
        float stol;
        std::complex<double> f, f_minus;
    };
    std::vector<Row> rows;
};

// Parses the file line by line, the first word choosing the branch; lines with other words are
// skipped. Order matters: "structure" opens a case that the later lines fill through cases.back(),
// and "beta" applies to the atom line before it.
inline std::vector<Reference_Case> Read_Reference(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<Reference_Case> cases;
    std::string line;
    std::vector<Atom_Type> atoms;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "structure") {
            cases.emplace_back();
            s >> cases.back().name >> cases.back().radiation;
            atoms.clear();
        } else if (key == "group") {
            // Takes the rest of the line, since symbols contain blanks: "group P 21 21 21" gives
            // "P 21 21 21".
            std::getline(s >> std::ws, cases.back().group);
        } else if (key == "wavelength") {
            std::string w;
            s >> w;
            // With "none" the optional stays empty, which keeps a missing wavelength distinct from
            // zero.
            if (w != "none") cases.back().wavelength = std::stof(w);
        } else if (key == "atom") {
            std::string label, element;
            float x, y, z, b, o;
            s >> label >> element >> x >> y >> z >> b >> o;
            atoms.push_back(Make_Atom(element, x, y, z, b, o));
            atoms.back().Label = label;
        } else if (key == "beta") {
            std::array<float, 6> beta{};
            for (float& v : beta) s >> v;
            Make_Aniso(atoms.back(), beta);
        } else if (key == "refl") {
            Reference_Case::Row r;
            double a, b, c, d;
            // The four numbers after stol are the real and imaginary parts of f, then those of
            // f_minus.
            s >> r.h[0] >> r.h[1] >> r.h[2] >> r.stol >> a >> b >> c >> d;
            r.f = {a, b};
            r.f_minus = {c, d};
            cases.back().rows.push_back(r);
        } else if (key == "end") {
            // Atoms reach the case only here, so N_Atoms matches the complete list.
            cases.back().atoms = Make_List(atoms);
        }
    }
    return cases;
}

// The radiation code of a reference case.
inline std::string Code_Of(const std::string& radiation) {
    return radiation == "xray" ? "XRA" : radiation == "neutron" ? "NUC" : "ELE";
}

}  // namespace Strfac_Test
