/*
 * Builds CIF text as a list of lines in memory, then writes the list to a file in one go.
 * CIF_Template_Lines lays out the full templates (kinds 0 and 1) or a structure-only file (kind
 * 2), putting fixed text blocks around the cell, symmetry and atom sections computed here.
 * CIF_Powder_Profile_Lines makes a separate skeleton for a powder profile. The two Write_
 * functions hand their lines to Detail::Write_Lines_File and drop its result, so a caller learns
 * of a failure from the module's error state. Order matters throughout: the values of a loop row
 * must follow the order of the loop's names.
 */
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "formats/cif_items.hpp"
#include "formats/cif_tokenizer.hpp"
#include "formats/structure_writers.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "symmetry/space_group_builder.hpp"

namespace LTCX_Structure_Files {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_String_Utilities::SetNum_Std_Whole;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;
using Detail::CIF_Block;

namespace {

// 8 pi squared, the factor between the two displacement scales: B = 8 pi^2 U. A Biso of 0.5 is
// thus written as a Uiso of about 0.00633.
constexpr double Eight_Pi2 = 78.9568352087;

// Fills up with blanks to n characters but never cuts, unlike Fixed_Text. The callers rely on
// their data names being shorter than n: a name of n characters or more would run straight into
// the value behind it.
std::string Pad(std::string_view s, std::size_t n) {
    std::string t(s);
    if (t.size() < n) t.append(n - t.size(), ' ');
    return t;
}

// A CIF field has no width: a value without a deviation keeps all its figures.
std::string Num(float v, float s) { return std::string(Trimmed(SetNum_Std_Whole(v, s))); }

// A group given by its operators has no symbol: CIF's mark of a value not
// known, not a name "unknown".
std::string Symbol_Value(std::string_view symbol) {
    const std::string t(Trimmed(symbol));
    // The question mark goes out without quotes, since a quoted one would be an ordinary text and
    // not CIF's unknown. Any other symbol is quoted because it may hold blanks: P 21/c becomes 'P
    // 21/c', one value instead of two.
    if (t.empty() || t == "?" || t == "unknown" || t == "Unknown" || t == "UNKNOWN") return "?";
    return "'" + t + "'";
}

// Appends the symmetry items, the operator loop and the cell items. The blank line after the
// operators is for the reader's eye; what ends the loop is the first data name that follows.
void Symmetry_And_Cell(std::vector<std::string>& l, const Cell_Type& cell, const Space_Group_Type& g) {
    l.push_back(" ");
    l.push_back(Pad("_symmetry_cell_setting", 37) + "?");
    l.push_back(Pad("_symmetry_space_group_name_H-M", 37) + Symbol_Value(g.HM_Symbol));
    // The bare symbol of a group with two origins or of hexagonal axes
    // reads as the other setting in some programs: the symbol with its
    // setting (":2", ":H") goes in the modern item as well.
    if (const std::string hm = LTCX_Crystallographic_Symmetry::HM_With_Setting(g); !hm.empty())
        l.push_back(Pad("_space_group_name_H-M_alt", 37) + "'" + hm + "'");
    l.push_back(Pad("_symmetry_space_group_name_Hall", 37) + Symbol_Value(g.Hall_Symbol));
    l.push_back(" ");
    l.push_back("loop_");
    l.push_back("    _symmetry_equiv_pos_as_xyz");
    // The smaller of the stated multiplicity and the number of operator texts held, so the loop
    // below cannot index past the end of SymopSymb.
    const int n = std::min<int>(g.Multiplicity, int(g.SymopSymb.size()));
    for (int k = 0; k < n; ++k) l.push_back("'" + std::string(Trimmed(g.SymopSymb[std::size_t(k)])) + "'");
    l.push_back(" ");
    // k runs over the three lengths and then the three angles, so Cell_Item_Names has to list its
    // names in that same order. For k = 4 the value is angles[1].
    for (int k = 0; k < 6; ++k) {
        const float v = k < 3 ? cell.lengths[k] : cell.angles[k - 3];
        const float s = k < 3 ? cell.length_sigmas[k] : cell.angle_sigmas[k - 3];
        l.push_back(Pad(LTCX_CIF::Cell_Item_Names[std::size_t(k)], 37) + std::string(Stripped(SetNum_Std_Whole(v, s))));
    }
    // The volume is written without a deviation, in a fixed field of 14 characters with 4
    // decimals, which ends at column 45.
    l.push_back(Pad("_cell_volume", 31) + Fmt_F(cell.volume, 14, 4));
}

// Every text of a row is one CIF value, quoted where CIF's rule needs it
// (a label "Fe 1" or "_x"): a row must hold as many values as its loop has
// names. An atom without a scattering symbol (read from SHELX) has its
// element as its type.
std::string Label_Word(const Atom_Type& a) { return LTCX_CIF::CIF_Word(Trimmed(Stripped(a.Label))); }
std::string Type_Word(const Atom_Type& a) {
    const std::string_view t = Trimmed(Stripped(a.Scatt_Symbol));
    return LTCX_CIF::CIF_Word(t.empty() ? Trimmed(Stripped(a.Chem_Symbol)) : t);
}

// Displacement parameters of one atom as U values, ready to print. The type is also a signal: a
// type still "." tells Atom_Sites to write the unknown mark in place of uiso, so that the zero
// defaults do not appear as measured values.
struct ADP {
    LTCX_Crystal_Metrics::Six u{}, su{};
    float uiso = 0.0f, suiso = 0.0f;
    std::string type = ".";
    bool aniso = false;
};

// Brings the storage forms of the thermal parameters to the U scale. Thermal_Kind is compared
// exactly, and a kind other than "isotr" or "aniso" leaves the defaults, with type "." and aniso
// false.
ADP ADP_Of(const Atom_Type& a, const Cell_Type& cell) {
    ADP r;
    if (a.Thermal_Kind == "isotr") {
        r.type = "Uiso";
        r.uiso = float(double(a.Biso) / Eight_Pi2);
        r.suiso = float(double(a.Biso_Sigma) / Eight_Pi2);
    } else if (a.Thermal_Kind == "aniso") {
        r.type = "Uani";
        r.aniso = true;
        if (a.Aniso_Kind == "beta") {
            r.u = LTCX_Crystal_Metrics::Convert_Betas_U(a.Aniso, cell);
            r.su = LTCX_Crystal_Metrics::Convert_Betas_U(a.Aniso_Sigma, cell);
        } else if (a.Aniso_Kind == "u_ij") {
            r.u = a.Aniso, r.su = a.Aniso_Sigma;
        } else if (a.Aniso_Kind == "b_ij") {
            for (int k = 0; k < 6; ++k) {
                r.u[std::size_t(k)] = a.Aniso[std::size_t(k)] / float(Eight_Pi2);
                r.su[std::size_t(k)] = a.Aniso_Sigma[std::size_t(k)] / float(Eight_Pi2);
            }
        }
        // U_eq is linear in the U_ij: its sigma follows from theirs with the
        // coefficients of that linear form (the metric weights of the cell).
        r.uiso = LTCX_Crystal_Metrics::U_Equiv(cell, r.u);
        // Feeding U_Equiv a tensor with a single 1 gives the coefficient c of that component, and
        // the variance is the sum of (c * sigma)^2. In a cell with right angles c is 1/3 for the
        // three diagonal terms and 0 for the others, so diagonal sigmas of 0.003 give sqrt(3 *
        // 0.001^2), about 0.0017. The six components count as independent: no covariance enters.
        double var = 0.0;
        for (int k = 0; k < 6; ++k) {
            LTCX_Crystal_Metrics::Six e{};
            e[std::size_t(k)] = 1.0f;
            const double c = LTCX_Crystal_Metrics::U_Equiv(cell, e);
            var += c * c * double(r.su[std::size_t(k)]) * double(r.su[std::size_t(k)]);
        }
        r.suiso = float(std::sqrt(var));
    }
    return r;
}

void Atom_Sites(std::vector<std::string>& l, const Cell_Type& cell, const Space_Group_Type& g,
                const Atom_List_Type& atoms) {
    // Clamped from below because n also sizes the vector of ADP records, where a negative count
    // would turn into a huge unsigned one.
    const int n = std::max(0, std::min<int>(atoms.N_Atoms, int(atoms.Atom.size())));
    l.push_back(" ");
    l.push_back("#" + std::string(77, '='));
    l.push_back(" ");
    l.push_back("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
    l.push_back(" ");
    l.push_back("loop_");
    for (const char* h : {"_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                          "_atom_site_fract_z", "_atom_site_U_iso_or_equiv", "_atom_site_occupancy",
                          "_atom_site_adp_type"})
        l.push_back(std::string("    ") + h);
    // Kept by atom index for the second loop, which reads the same results instead of converting
    // again. Entry k belongs to atom k, isotropic atoms included.
    std::vector<ADP> adp(static_cast<std::size_t>(n));
    bool any_aniso = false;
    for (int k = 0; k < n; ++k) {
        const Atom_Type& a = atoms.Atom[std::size_t(k)];
        adp[std::size_t(k)] = ADP_Of(a, cell);
        const ADP& d = adp[std::size_t(k)];
        any_aniso = any_aniso || d.aniso;
        // The site occupancy, the inverse of what the readers store.
        const float f = a.Mult > 0 ? float(g.Multiplicity) / float(a.Mult) : 1.0f;
        // Eight values follow in the order of the eight names above. With a general multiplicity
        // of 8, a site multiplicity of 4 and a stored Occ of 0.5, f is 2 and the occupancy written
        // is 1.
        std::string row = " " + Fixed_Text(Label_Word(a), 20) + "  " + Type_Word(a);
        for (int m = 0; m < 3; ++m) row += " " + Num(a.X[m], a.X_Sigma[m]);
        // No displacement parameter of a kind we know: CIF's unknown.
        row += d.type == "." ? std::string(" ?") : " " + Num(d.uiso, d.suiso);
        row += " " + Num(a.Occ * f, a.Occ_Sigma * f);
        row = Fixed_Text(row, 132);
        // The type is joined on after the row has been brought to its fixed length and trimmed, so
        // it stands last, one blank behind the occupancy.
        row = std::string(Trimmed(row)) + " " + d.type;
        l.push_back(row);
    }
    // CIF does not allow a loop that has names but no values, so the anisotropic loop is left out
    // when no atom would fill a row.
    if (!any_aniso) return;
    l.push_back(" ");
    l.push_back("loop_");
    for (const char* h : {"_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                          "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
                          "_atom_site_aniso_U_23"})
        l.push_back(Pad(std::string("    ") + h, 31));
    l.push_back("    _atom_site_aniso_type_symbol");
    for (int k = 0; k < n; ++k) {
        const ADP& d = adp[std::size_t(k)];
        if (!d.aniso) continue;
        const Atom_Type& a = atoms.Atom[std::size_t(k)];
        std::string row = " " + Label_Word(a);
        // The components are stored in the order 11, 22, 33, 12, 13, 23, and the names above
        // follow it. Changing one order without the other would mislabel the off-diagonal terms.
        for (int m = 0; m < 6; ++m) row += " " + Num(d.u[std::size_t(m)], d.su[std::size_t(m)]);
        l.push_back(row + "  " + Fixed_Text(Type_Word(a), 4));
    }
}

}  // namespace

namespace Detail {

// Returns true once Commit has succeeded. A failure to open or to commit sets the Files error with
// the path and reason and returns false; the comma operator does both in one statement.
bool Write_Lines_File(std::string_view filename, const std::vector<std::string>& lines) {
    const std::string name(Trimmed(filename));
    LTCX_Files::Output_File out(LTCX_Files::To_Path(name));
    if (!out) return LTCX_Error::Set_Error(ERR_Files, ERR_Files_Mess, "Error opening the file: " + out.Path_And_Reason()), false;
    auto& s = out.Stream();
    for (const auto& l : lines) s << l << '\n';
    if (!out.Commit())
        return LTCX_Error::Set_Error(ERR_Files, ERR_Files_Mess, "Error writing the file: " + out.Path_And_Reason()), false;
    return true;
}

}  // namespace Detail

// Turns a free title into a block code without blanks. Inner runs of blanks or control characters
// become one underscore, and those at either end vanish: "  Fe2 O3 " gives "Fe2_O3". A name with
// nothing left gives "?".
std::string CIF_Block_Code(std::string_view name) {
    // CIF 1.1 takes block codes of at most 75 characters.
    constexpr std::size_t longest = 75;
    std::string out;
    bool gap = false;
    for (std::size_t i = 0; i < name.size() && out.size() < longest; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c <= ' ' || c == 127) {
            // The underscore is only noted here and written once another character follows, which
            // is why trailing blanks leave no mark.
            gap = !out.empty();
            continue;
        }
        if (gap) out += '_';
        gap = false;
        if (c < 128) {
            out += char(c);
            continue;
        }
        // One mark for a whole UTF-8 character, so a name keeps its shape.
        out += '_';
        while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) ++i;
    }
    // One pass can add two characters, the pending underscore and the character itself, so a code
    // of 74 may grow to 76 before the loop test sees it.
    if (out.size() > longest) out.resize(longest);
    return out.empty() ? "?" : out;
}

// A kind outside 0 to 2 matches no condition and returns an empty list. The order of the calls is
// the order of the file: what comes before the data_ line is not part of the named block, and what
// comes after it is.
std::vector<std::string> CIF_Template_Lines(int kind, std::string_view block_name, const Cell_Type& cell,
                                            const Space_Group_Type& spg, const Atom_List_Type& atoms,
                                            std::span<const CIF_Item_Value> values) {
    std::vector<std::string> l;
    const bool k0 = kind == 0, k1 = kind == 1, k2 = kind == 2, tpl = k0 || k1;
    auto block = [&](CIF_Block b, bool when) {
        if (when) Detail::Append_CIF_Block(b, l, values);
    };
    block(CIF_Block::Submission_Banner, k0);
    block(CIF_Block::Global_Header, tpl);
    block(CIF_Block::Global_Sections, tpl);
    if (k2) {
        l.push_back(std::string(66, '#'));
        l.push_back("###    CIF file from Latticore, contains only structural data    ###");
        l.push_back(std::string(66, '#'));
    }
    if (tpl || k2) {
        l.push_back(" ");
        l.push_back("data_" + CIF_Block_Code(block_name));
        l.push_back(" ");
    }
    block(CIF_Block::Chemical_Data, tpl);
    if (tpl || k2) {
        l.push_back(" ");
        l.push_back("#" + std::string(77, '='));
        l.push_back(" ");
        l.push_back(k1 ? "# 6. POWDER SPECIMEN AND CRYSTAL DATA" : "# 6. CRYSTAL DATA");
        Symmetry_And_Cell(l, cell, spg);
    }
    block(CIF_Block::Cell_Details, tpl);
    block(CIF_Block::Crystal_Specimen, k0);
    block(CIF_Block::Powder_Specimen, k1);
    block(CIF_Block::Absorption_Experimental, tpl);
    block(CIF_Block::Powder_Instrument, k1);
    block(CIF_Block::Radiation_Detector, tpl);
    block(CIF_Block::Powder_Measurement, k1);
    block(CIF_Block::Reflections_Standards, k0);
    block(CIF_Block::Refinement_Heading, tpl);
    block(CIF_Block::Powder_Fitting, k1);
    block(CIF_Block::Reflection_Totals, k0);
    block(CIF_Block::Refinement_Computing, tpl);
    if (tpl || k2) Atom_Sites(l, cell, spg, atoms);
    block(CIF_Block::Geometry_Section, tpl);
    if (tpl) Detail::Append_Character_Set_Trailer(l);
    return l;
}

void Write_CIF_Template(std::string_view filename, int kind, std::string_view block_name, const Cell_Type& cell,
                        const Space_Group_Type& spg, const Atom_List_Type& atoms,
                        std::span<const CIF_Item_Value> values) {
    Init_Err_Files();
    // Checked before the file is opened, so a wrong kind leaves a file already on disk as it was.
    if (kind < 0 || kind > 2) {
        LTCX_Error::Set_Error(ERR_Files, ERR_Files_Mess, "Unknown kind of CIF file: " + std::to_string(kind));
        return;
    }
    Detail::Write_Lines_File(filename, CIF_Template_Lines(kind, block_name, cell, spg, atoms, values));
}

// A block_id of 0 stands for none given and is written as "?". Other numbers are set in a field of
// three characters.
std::vector<std::string> CIF_Powder_Profile_Lines(int block_id) {
    std::vector<std::string> l;
    l.push_back("data_profile");
    l.push_back(" ");
    l.push_back(block_id == 0 ? "_pd_block_id      ?" : Pad("_pd_block_id", 19) + Fmt_I(block_id, 3));
    l.push_back(" ");
    l.push_back("loop_");
    l.push_back("_pd_proc_point_id");
    l.push_back(Pad("_pd_proc_2theta_corrected", 38) + "# one of ");
    l.push_back(Pad("_pd_proc_energy_incident", 38) + "# these ");
    l.push_back(Pad("_pd_proc_d_spacing", 38) + "# three");
    l.push_back("_pd_proc_intensity_net");
    l.push_back("_pd_calc_intensity_net ");
    l.push_back(Pad("_pd_proc_ls_weight", 24));
    // Seven marks for the seven names of the loop, making one complete row. Whoever removes two of
    // the three alternative names must remove two marks as well.
    l.push_back("?     ?     ?     ?     ?     ?     ?");
    l.push_back(" ");
    Detail::Append_Character_Set_Trailer(l);
    return l;
}

void Write_CIF_Powder_Profile(std::string_view filename, int block_id) {
    Init_Err_Files();
    Detail::Write_Lines_File(filename, CIF_Powder_Profile_Lines(block_id));
}

}  // namespace LTCX_Structure_Files
