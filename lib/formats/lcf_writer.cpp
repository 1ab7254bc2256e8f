// The LCF writer.
#include "formats/lcf_writer.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "formats/lcf_reader.hpp"
#include "formats/structure_files_common.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/number_text.hpp"

namespace LTCX_Structure_Files {

using namespace Detail;
using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;

namespace {

// value(sigma), left-adjusted in a field of `width`. A sigma that is not a
// positive number writes the value alone (the string module would leave
// the field blank and the line unreadable).
// A value without a deviation keeps every figure of its float (an
// occupancy of 2.5E-6 is no 0.000003); a text as wide as its field is
// followed by a blank, never cut.
std::string Value_Field(float value, float sigma, std::size_t width) {
    if (!(sigma > 0.0f) || !std::isfinite(sigma)) sigma = 0.0f;
    const std::string t(Stripped(sigma > 0.0f ? LTCX_String_Utilities::SetNum_Std(value, sigma)
                                              : LTCX_String_Utilities::SetNum_Std_Whole(value, 0.0f)));
    return t.size() < width ? Fixed_Text(t, width) : t + " ";
}

std::string Six_Fields(const std::array<float, 6>& values, const std::array<float, 6>& sigmas) {
    std::string s;
    for (int k = 0; k < 6; ++k) s += Value_Field(values[k], sigmas[k], 14);
    return s;
}

void Aniso_Lines(std::ostream& out, const Atom_Type& atom, const Cell_Type* cell) {
    using namespace LTCX_Crystal_Metrics;
    if (atom.Aniso_Kind == "u_ij") {
        out << "U_ij  " << Six_Fields(atom.Aniso, atom.Aniso_Sigma) << '\n';
        if (cell)
            out << "!Beta  "
                << Six_Fields(Convert_U_Betas(atom.Aniso, *cell), Convert_U_Betas(atom.Aniso_Sigma, *cell))
                << '\n';
    } else if (atom.Aniso_Kind == "beta") {
        out << "Beta  " << ' ' << Six_Fields(atom.Aniso, atom.Aniso_Sigma) << '\n';
        if (cell)
            out << "!U_ij  "
                << Six_Fields(Convert_Betas_U(atom.Aniso, *cell), Convert_Betas_U(atom.Aniso_Sigma, *cell))
                << '\n';
    } else if (atom.Aniso_Kind == "b_ij") {
        // The reader takes B_IJ lines too: without this line the atom would
        // come back isotropic.
        out << "B_ij  " << Six_Fields(atom.Aniso, atom.Aniso_Sigma) << '\n';
        if (cell)
            out << "!Beta  "
                << Six_Fields(Convert_B_Betas(atom.Aniso, *cell), Convert_B_Betas(atom.Aniso_Sigma, *cell))
                << '\n';
    }
}

}  // namespace

std::string_view LCF_Type_Symbol(const Atom_Type& atom) {
    const std::string_view scatt = Trimmed(atom.Scatt_Symbol);
    if (!scatt.empty() && scatt.size() <= 4 && scatt.find(' ') == std::string_view::npos &&
        Equal_No_Case(Chem_Symbol_Of(scatt), Trimmed(atom.Chem_Symbol)))
        return scatt;
    return Trimmed(atom.Chem_Symbol);
}

void Write_LCF_Header(std::ostream& out, const Cell_Type& cell, const Space_Group_Type& spg,
                      std::optional<std::string_view> title) {
    if (title) out << "TITLE " << Trimmed(*title) << '\n';
    out << "!  Automatically generated LCF file (Write_LCF)\n";
    out << "!         a               b               c            alpha           beta            gamma\n";
    out << "Cell ";
    for (int k = 0; k < 3; ++k) out << Value_Field(cell.lengths[k], cell.length_sigmas[k], 16);
    for (int k = 0; k < 3; ++k) out << Value_Field(cell.angles[k], cell.angle_sigmas[k], 16);
    out << '\n';
    out << "!     Space Group # " << Fmt_I(spg.IT_Number, 3) << '\n';
    const bool identified = spg.IT_Number > 0 && !Trimmed(spg.HM_Symbol).empty();
    if (identified || spg.SymopSymb.empty()) {
        out << "Spgr  " << Fixed_Text(spg.HM_Symbol, 20) << '\n';
    } else {
        // A group that no table identifies (built from operators in a
        // setting of its own: symbol "unknown" or blank) is written as its
        // full operator list, which the reader builds back.
        const std::size_t n =
            std::min<std::size_t>(std::size_t(std::max(spg.Multiplicity, 0)), spg.SymopSymb.size());
        for (std::size_t k = 0; k < n; ++k) out << "SYMM  " << Trimmed(spg.SymopSymb[k]) << '\n';
    }
}

void Write_LCF_Atom_Block(std::ostream& out, std::span<const Atom_Type> atoms, const Cell_Type* cell,
                          bool say_none) {
    if (atoms.empty()) {
        if (say_none) out << "!  No atoms ...\n";
        return;
    }
    std::size_t width = 4;
    for (const Atom_Type& atom : atoms) width = std::max(width, Trimmed(atom.Label).size());
    const int L = int(width);
    out << "!     " << Fmt_X(L - 3)
        << "Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    "
           "Charge    "
           "Info\n";
    for (const Atom_Type& atom : atoms) {
        // This format reads an occupancy below 1E-5 as the full site: an
        // atom of less (a vacancy a CIF keeps) stays a comment, never a full atom.
        const bool empty = atom.Occ < LCF_Full_Site_Below;
        if (empty) out << "! " << Trimmed(atom.Label) << ": an occupancy below 1E-5 reads as the full site here\n!";
        // Fmt_A right-justifies a label shorter than its L + 1 columns.
        out << "Atom   " << Fmt_A(Trimmed(atom.Label), L + 1) << "  " << Fixed_Text(LCF_Type_Symbol(atom), 4)
            << ' ';
        for (int k = 0; k < 3; ++k) out << Value_Field(atom.X[k], atom.X_Sigma[k], 14);
        out << Value_Field(atom.Biso, atom.Biso_Sigma, 14) << Value_Field(atom.Occ, atom.Occ_Sigma, 14);
        out << LTCX_String_Utilities::Float_Field_Text(atom.Moment, 8, 2)
            << LTCX_String_Utilities::Float_Field_Text(atom.Charge, 8, 2) << "   # " << Fixed_Text(atom.Info, 40)
            << '\n';
        if (atom.Thermal_Kind == "aniso" && !empty) Aniso_Lines(out, atom, cell);
    }
}

void Write_LCF_Atoms(const Atom_List_Type& atoms, std::ostream* out, const Cell_Type* cell) {
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(atoms.N_Atoms, 0)), atoms.Atom.size());
    Write_LCF_Atom_Block(out ? *out : std::cout, std::span<const Atom_Type>(atoms.Atom.data(), n), cell);
}

void Write_LCF(std::ostream& out, const Cell_Type& cell, const Space_Group_Type& spg,
               const Atom_List_Type& atoms, std::optional<std::string_view> title) {
    Write_LCF_Header(out, cell, spg, title);
    Write_LCF_Atoms(atoms, &out, &cell);
}

bool Write_LCF_File(std::string_view filename, const Cell_Type& cell, const Space_Group_Type& spg,
                    const Atom_List_Type& atoms, std::optional<std::string_view> title) {
    Init_Err_Files();
    const std::string name(Trimmed(filename));
    LTCX_Files::Output_File file(LTCX_Files::To_Path(name));
    if (!file) return Report(" Cannot write the LCF file: " + file.Error(), name, 0);
    Write_LCF(file.Stream(), cell, spg, atoms, title);
    if (!file.Commit()) return Report(" Cannot write the LCF file: " + file.Error(), name, 0);
    return true;
}

}  // namespace LTCX_Structure_Files
