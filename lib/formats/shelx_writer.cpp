#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formats/structure_writers.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_Structure_Files {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// SHELX reads free format: a number that fills its field (an angle of 100
// degrees or more in F7.3) would run into the one before it.
std::string Apart(std::string field) { return field.empty() || field[0] == ' ' ? field : " " + field; }

}  // namespace

std::string Shelx_Fixed_Sof(float sof, int w) {
    if (!std::isfinite(sof)) return Fmt_F(10.0 + double(sof), w, 5);
    std::string t = LTCX_String_Utilities::Shortest_Float_Text(sof, 5);
    const std::size_t point = t.find('.');
    if (t.find('E') != std::string::npos) {
        // Below 1E-12 or so: as many decimals as a double keeps beside 10.
        t = std::string(Trimmed(Fmt_F(10.0 + double(sof), 0, 14)));
    } else if (t[0] == '-' || !(sof < 1.0e6f)) {
        // A sum of at most seven digits each side: exact in a double, so
        // the sof's decimals give it back.
        t = std::string(Trimmed(Fmt_F(10.0 + double(sof), 0, int(t.size() - point - 1))));
    } else {
        t = std::to_string(std::stoll(t.substr(0, point)) + 10) + t.substr(point);
    }
    return std::string(std::size_t(std::max(1, w - int(t.size()))), ' ') + t;
}

void Write_SHELX_Template(std::string_view filename, int code, std::string_view title, float lambda, int z,
                          const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms) {
    Init_Err_Files();
    // SHELX codes the centring by sign: an inversion centre must sit at the
    // origin. A group described otherwise cannot be written at all.
    if (spg.Centre_Code == 0) {
        LTCX_Error::Set_Error(ERR_Files, ERR_Files_Mess,
                              "SHELX file " + std::string(Trimmed(filename)) +
                                  " not written: the inversion centre is not at the origin");
        return;
    }
    std::vector<std::string> l;
    l.push_back("TITL " + std::string(Trimmed(title)));
    std::string s = "CELL " + Fmt_F(lambda, 8, 5);
    for (int k = 0; k < 3; ++k) s += Apart(Fmt_F(cell.lengths[k], 9, 4));
    for (int k = 0; k < 3; ++k) s += Apart(Fmt_F(cell.angles[k], 7, 3));
    l.push_back(s);
    s = "ZERR " + Fmt_I(z, 3) + "     ";
    for (int k = 0; k < 3; ++k) s += Apart(Fmt_F(cell.length_sigmas[k], 8, 4));
    for (int k = 0; k < 3; ++k) s += Apart(Fmt_F(cell.angle_sigmas[k], 7, 3));
    l.push_back(s);
    int n = 1;
    const char lat = spg.Lattice_Type.empty() ? 'P' : spg.Lattice_Type[0];
    switch (lat) {
    case 'I': n = 2; break;
    case 'R': n = 3; break;
    case 'F': n = 4; break;
    case 'A': n = 5; break;
    case 'B': n = 6; break;
    case 'C': n = 7; break;
    default: n = 1;
    }
    l.push_back("LATT " + Fmt_I(spg.Centre_Code == 1 ? -n : n, 2));
    const int nops = std::min<int>(spg.Num_Ops, int(spg.SymopSymb.size()));
    for (int k = 1; k < nops; ++k)
        l.push_back("SYMM " + Fixed_Text(LTCX_String_Utilities::U_Case(Trimmed(spg.SymopSymb[std::size_t(k)])), 50));
    l.push_back("SFAC ");
    l.push_back("UNIT ");
    if (code == 0) l.push_back("PATT ");
    if (code == 1) l.push_back("TREF ");
    if (code == 2) {
        l.push_back("L.S. 10");
        l.push_back("FVAR 1.0");
        l.push_back("WGHT 0.2");
        l.push_back("FMAP 2");
        const int na = std::max(0, std::min<int>(atoms.N_Atoms, int(atoms.Atom.size())));
        for (int k = 0; k < na; ++k) {
            const Atom_Type& a = atoms.Atom[std::size_t(k)];
            using LTCX_String_Utilities::Float_Field_Text;
            l.push_back(Fixed_Text(a.Label, 4) + Fmt_I(0, 3) + Float_Field_Text(a.X[0], 11, 5) +
                        Float_Field_Text(a.X[1], 11, 5) + Float_Field_Text(a.X[2], 11, 5) + Shelx_Fixed_Sof(a.Occ, 11));
        }
    }
    l.push_back("HKLF 4");
    l.push_back("END ");
    Detail::Write_Lines_File(filename, l);
}

}  // namespace LTCX_Structure_Files
