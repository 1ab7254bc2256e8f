// The structures that the writer tests and the reference comparisons write:
// a cubic, a monoclinic and a triclinic anisotropic one, split sites 0.3/0.7
// and a half-occupied first atom. Occupancies are given as site occupancies
// and stored as the readers store them (site occupancy x Mult / Multip).
#pragma once

#include <string>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Writer_Structures {

// The literals in All fill this aggregate by position, so inserting or reordering a member shifts
// the values that follow it. x holds fractional coordinates and sx their sigmas; occ and socc stay
// site occupancies until Build rescales them.
struct Site {
    const char* label;
    const char* symbol;
    LTCX_Math::Vec3<float> x, sx;
    float occ, socc, biso;
    const char* aniso_kind;  // "none" for isotropic atoms
    LTCX_Crystal_Metrics::Six aniso, saniso;
};

// Also filled by position: name, group, lengths, angles, their sigmas, then the sites.
struct Spec {
    std::string name, group;
    LTCX_Math::Vec3<float> lengths, angles, slengths, sangles;
    std::vector<Site> sites;
};

// Keeps the input values beside the built objects, so a comparison can use either; after Build,
// sites still holds the unscaled occupancies.
struct Structure : Spec {
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Atom_Lists::Atom_List_Type atoms;
};

inline Structure Build(const Spec& spec) {
    Structure s;
    // Assigns only the Spec part; cell, spg and atoms are then built from this copy.
    static_cast<Spec&>(s) = spec;
    LTCX_Crystal_Metrics::Set_Crystal_Cell(s.lengths, s.angles, s.cell, std::nullopt, &s.slengths, &s.sangles);
    // The group must be set before the loop, which takes the site multiplicities and the general
    // Multiplicity from it.
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(s.group, s.spg);
    LTCX_Atom_Lists::Allocate_Atom_List(int(s.sites.size()), s.atoms);
    for (std::size_t k = 0; k < s.sites.size(); ++k) {
        const Site& t = s.sites[k];
        auto& a = s.atoms.Atom[k];
        a.Label = t.label, a.Chem_Symbol = t.symbol, a.Scatt_Symbol = t.symbol;
        a.X = t.x, a.X_Sigma = t.sx;
        a.Mult = LTCX_Crystallographic_Symmetry::Get_Multip_Pos(t.x, s.spg);
        // Share of the general multiplicity. O2 of "monoclinic" lies on an inversion centre of P
        // 21/c, so Mult is 2 of 4, f is 0.5 and its full occupancy is stored as 0.5.
        const float f = float(a.Mult) / float(s.spg.Multiplicity);
        a.Occ = t.occ * f, a.Occ_Sigma = t.socc * f;
        a.Biso = t.biso, a.Biso_Sigma = 0.01f;
        // The conversion to std::string compares the text; == on two const char* would compare
        // addresses.
        if (std::string(t.aniso_kind) != "none") {
            a.Thermal_Kind = "aniso", a.Aniso_Kind = t.aniso_kind, a.Aniso = t.aniso, a.Aniso_Sigma = t.saniso;
        }
    }
    return s;
}

inline std::vector<Structure> All() {
    using V = LTCX_Math::Vec3<float>;
    // Serves both as the origin and as a set of zero sigmas.
    const V z{};
    std::vector<Structure> out;
    // Both atoms sit on special positions with Mult 4 of 192, so an occupancy of 1 is stored as
    // about 0.0208.
    out.push_back(Build({"cubic", "F m -3 m", {5.6402f, 5.6402f, 5.6402f}, {90, 90, 90}, {0.0003f, 0.0003f, 0.0003f}, z,
                         {{"Na1", "Na", z, z, 1.0f, 0.0f, 1.05f, "none", {}, {}},
                          {"Cl1", "Cl", {0.5f, 0.5f, 0.5f}, z, 1.0f, 0.0f, 0.87f, "none", {}, {}}}}));
    out.push_back(Build({"monoclinic", "P 21/c", {7.012f, 9.345f, 5.478f}, {90, 104.32f, 90}, {0.002f, 0.003f, 0.001f},
                         {0, 0.02f, 0},
                         {{"Fe1", "Fe", {0.1234f, 0.3456f, 0.2789f}, {0.0002f, 0.0003f, 0.0002f}, 1.0f, 0.0f, 0.55f,
                           "none", {}, {}},
                          {"O1", "O", {0.4321f, 0.0512f, 0.7777f}, {0.0011f, 0.0009f, 0.0012f}, 1.0f, 0.0f, 1.2f, "none",
                           {}, {}},
                          {"O2", "O", {0.0f, 0.5f, 0.5f}, z, 1.0f, 0.0f, 0.9f, "none", {}, {}}}}));
    // Covers both tensor kinds, "u_ij" and "beta", next to an isotropic atom; the anisotropic
    // atoms carry a Biso of 0.
    out.push_back(Build({"triclinic", "P -1", {5.123f, 6.234f, 7.345f}, {81.2f, 95.3f, 104.7f},
                         {0.001f, 0.001f, 0.002f}, {0.01f, 0.02f, 0.01f},
                         {{"Cu1", "Cu", {0.2f, 0.3f, 0.4f}, {0.0001f, 0.0002f, 0.0001f}, 1.0f, 0.0f, 0.0f, "u_ij",
                           {0.0123f, 0.0156f, 0.0189f, 0.0021f, -0.0013f, 0.0034f},
                           {0.0004f, 0.0005f, 0.0006f, 0.0003f, 0.0003f, 0.0004f}},
                          {"S1", "S", {0.7f, 0.1f, 0.85f}, {0.0003f, 0.0003f, 0.0002f}, 1.0f, 0.0f, 0.0f, "beta",
                           {0.0081f, 0.0062f, 0.0043f, 0.0011f, 0.0009f, -0.0007f},
                           {0.0002f, 0.0002f, 0.0001f, 0.0001f, 0.0001f, 0.0001f}},
                          {"O1", "O", {0.1f, 0.6f, 0.15f}, {0.001f, 0.001f, 0.001f}, 1.0f, 0.0f, 1.1f, "none", {}, {}}}}));
    // Ca1 and Sr1 share one general position, so f is 1 and the stored 0.3 and 0.7 still add up to
    // 1.
    out.push_back(Build({"split", "P 21/c", {6.5f, 7.5f, 8.5f}, {90, 98.0f, 90}, z, z,
                         {{"Ca1", "Ca", {0.11f, 0.22f, 0.33f}, z, 0.3f, 0.01f, 0.6f, "none", {}, {}},
                          {"Sr1", "Sr", {0.11f, 0.22f, 0.33f}, z, 0.7f, 0.01f, 0.6f, "none", {}, {}},
                          {"O1", "O", {0.4f, 0.1f, 0.2f}, z, 1.0f, 0.0f, 1.0f, "none", {}, {}}}}));
    // Ba1 combines partial occupancy with a special position: Mult 1 of 48 stores 0.5 as about
    // 0.0104.
    out.push_back(Build({"half", "P m -3 m", {4.0f, 4.0f, 4.0f}, {90, 90, 90}, z, z,
                         {{"Ba1", "Ba", {0.5f, 0.5f, 0.5f}, z, 0.5f, 0.02f, 0.8f, "none", {}, {}},
                          {"Ti1", "Ti", z, z, 1.0f, 0.0f, 0.4f, "none", {}, {}},
                          {"O1", "O", {0.5f, 0.0f, 0.0f}, z, 1.0f, 0.0f, 0.9f, "none", {}, {}}}}));
    return out;
}

}  // namespace Writer_Structures
