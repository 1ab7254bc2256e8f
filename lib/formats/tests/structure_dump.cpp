// Prints what the structure-file readers make of a file, as JSON, for the
// comparisons with independent readers (gemmi, iotbx.shelx): the cell, the
// operators, and each atom with its images in the cell.
//   structure_dump FILE [BLOCK]
// The reader is chosen by the extension (.cif, .res/.ins, .lcf, .kvc).
#include <array>
#include <cstdio>
#include <iostream>
#include <string>

#include "formats/cif_reader.hpp"
#include "formats/kvc_reader.hpp"
#include "formats/lcf_reader.hpp"
#include "formats/shelx_reader.hpp"
#include "math/fixed_text.hpp"
#include "math/math_general.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/symmetry_records.hpp"

using namespace LTCX_Structure_Files;

namespace {

std::string Quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

template <class T>
std::string List(const T& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + Num(values[i]);
    return out + "]";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: structure_dump FILE [BLOCK]\n";
        return 2;
    }
    const std::string path = argv[1];
    const int block = argc > 2 ? std::stoi(argv[2]) : 1;
    const std::string ext = path.substr(path.rfind('.') + 1);
    const bool shelx = ext == "res" || ext == "ins";
    File_Lines_Type file;
    // A SHELX file to its END, as the programs read it.
    Get_File_Lines(path, file, shelx ? Text_Until::SHELX_End : Text_Until::End_Of_File);
    if (ERR_Files) {
        std::cerr << LTCX_Text::Trimmed(ERR_Files_Mess) << "\n";
        return 1;
    }
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    if (ext == "cif")
        Read_CIF_Structure(file, cell, spg, atoms, {.iphase = block});
    else if (shelx)
        Read_SHELX_Structure(file, cell, spg, atoms);
    else if (ext == "kvc")
        Read_KVC_Structure(file, cell, spg, atoms, {.iphase = block});
    else
        Read_LCF_Structure(file, cell, spg, atoms, {.iphase = block});
    if (ERR_Files) {
        std::cerr << LTCX_Text::Trimmed(ERR_Files_Mess) << "\n";
        return 1;
    }
    std::cout << "{\n \"cell\": " << List(cell.lengths) << ",\n \"angles\": " << List(cell.angles)
              << ",\n \"cell_sigma\": " << List(cell.length_sigmas)
              << ",\n \"angle_sigma\": " << List(cell.angle_sigmas) << ",\n \"multip\": " << spg.Multiplicity
              << ",\n \"ops\": [";
    for (std::size_t i = 0; i < spg.SymopSymb.size(); ++i)
        std::cout << (i ? ", " : "") << Quoted(LTCX_Text::Trimmed(spg.SymopSymb[i]));
    std::cout << "],\n \"atoms\": [";
    for (std::size_t i = 0; i < atoms.Atom.size(); ++i) {
        const Atom_Type& a = atoms.Atom[i];
        const auto u =
            a.Thermal_Kind == "aniso" ? LTCX_Crystal_Metrics::Convert_Betas_U(a.Aniso, cell) : a.Aniso;
        const auto us = a.Thermal_Kind == "aniso" ? LTCX_Crystal_Metrics::Convert_Betas_U(a.Aniso_Sigma, cell)
                                                  : a.Aniso_Sigma;
        std::cout << (i ? ",\n  " : "\n  ") << "{\"label\": " << Quoted(a.Label)
                  << ", \"chem\": " << Quoted(a.Chem_Symbol) << ", \"scatt\": " << Quoted(a.Scatt_Symbol) << ", \"x\": " << List(a.X)
                  << ", \"x_sigma\": " << List(a.X_Sigma) << ", \"occ\": " << Num(a.Occ)
                  << ", \"occ_sigma\": " << Num(a.Occ_Sigma) << ", \"mult\": " << a.Mult
                  << ", \"uiso\": " << Num(a.Uequiv) << ", \"biso\": " << Num(a.Biso) << ", \"biso_sigma\": " << Num(a.Biso_Sigma)
                  << ", \"aniso\": " << (a.Thermal_Kind == "aniso" ? "true" : "false")
                  << ", \"u\": " << List(u) << ", \"u_sigma\": " << List(us) << ", \"orbit\": [";
        // The images of the atom in the cell, as the programs expand it:
        // images closer than 1e-3 are one (a site written to four decimals
        // near a special position), the tolerance of the multiplicity.
        std::array<LTCX_Math::Vec3<float>, 192> orbit;
        int n = 0;
        const LTCX_Math_General::Scoped_Epsg tolerance(0.001f);
        LTCX_Crystallographic_Symmetry::Get_Orbit(a.X, spg, n, orbit);
        for (int j = 0; j < n; ++j) std::cout << (j ? ", " : "") << List(orbit[std::size_t(j)]);
        std::cout << "]}";
    }
    std::cout << "\n ]\n}\n";
    return 0;
}
