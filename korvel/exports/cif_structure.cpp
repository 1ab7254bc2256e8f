// The simple structure CIF of all phases (job_parent.cif) and the magnetic
// CIF of a phase described by a magnetic space group.
#include <algorithm>
#include <cmath>
#include <set>

#include "formats/cif_items.hpp"
#include "codes/slot_walk.hpp"
#include "exports/cif_lines.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "exports/export_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/output_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

// Takes out every blank, inner ones too, so an operator text "x, y, z" becomes "x,y,z". A text of
// blanks alone comes back empty, which WRITE_MCIF tests for when it writes the BNS symbol.
std::string Packed(std::string_view s) {
    std::string t;
    for (char c : s)
        if (c != ' ') t += c;
    return t;
}

// Unlike Packed, this keeps inner blanks. For a text of blanks alone find_first_not_of gives npos,
// and erase(0, npos) then leaves an empty string.
std::string Trim(std::string_view s) {
    std::string t(Trimmed(s));
    t.erase(0, t.find_first_not_of(' '));
    return t;
}

void Closing_Lines(Cif::Lines& L) {
    L.Blank().Rule().Blank().Rule();
    L("# Additional structures (last six sections and associated data_? identifiers) ");
    L("# may be added at this point.                                                 ");
    L.Rule();
}

}  // namespace

// Gathers the blocks of all phases in L and hands the text to Write_Run_Output in one piece at the
// end. A run with no phase still gives the header and the character set lines.
void WRITE_SIMPLE_CIF(Job_State& job, std::string_view name, int pattern) {
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    // std::clamp is defined only for a lower bound not above the upper one, so npatt must be at
    // least 1 here.
    const int n = std::clamp(pattern, 1, job.npatt);
    Cif::Lines L;
    L(std::string(78, '#'));
    L("###      Korvel-generated Simple CIF       (version: November 2017)      ###");
    L("###      Simple CIF for structure visualization and exchange               ###");
    L(std::string(78, '#')).Blank().Rule();
    L("# If more than one structure is reported, the remaining sections should be ");
    L("# completed per structure. For each data set, replace the '?' in the");
    L("# data_? line below by a unique identifier.");
    // Declared outside the loop so that one set serves every phase: the names of data blocks must
    // differ within a CIF, even where two phases are called alike.
    std::set<std::string> used;
    for (int p = 1; p <= nph; ++p) {
        L.Blank()("data_" + Cif::Block_Name(job.phase.phase[std::size_t(p - 1)].Name, p, used));
        L.Blank().Rule().Blank().Blank();
        Cif::Symmetry_Lines(L, job, p);
        L.Blank();
        Cif::Cell_Lines(L, job, p, n, false);
        L.Holders({"_cell_formula_units_Z", "_cell_measurement_temperature"}).Text_Field("_cell_special_details");
        L("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS").Blank();
        Cif::Site_Loops(L, job, p, Cif::Site_File::simple);
        Closing_Lines(L);
    }
    L.Blank();
    Cif::Character_Set_Lines(L);
    Write_Run_Output(job, name, L.All());
}

// A phase number outside 1 to NPHT returns before any output. The cell is asked for with pattern
// 1, as the caller passes no pattern.
void WRITE_MCIF(Job_State& job, std::string_view name, int phase) {
    if (phase < 1 || phase > NPHT) return;
    const int p = phase, n = 1;
    const auto& cr = job.crystal.phase[std::size_t(p - 1)];
    const auto& g = cr.MGp;
    const auto& st = job.stfac.phase[std::size_t(p - 1)];
    Cif::Lines L;
    L(std::string(78, '#'));
    L("###      Korvel-generated mCIF output file  (version: December 2017)     ###");
    L(std::string(78, '#')).Blank()("# Improvements will be progressively added as needed.").Blank().Rule();
    // A comment: the file holds one data block, that of the phase.
    L("# global").Rule().Blank();
    std::set<std::string> used;
    L("data_" + Cif::Block_Name(job.phase.phase[std::size_t(p - 1)].Name, p, used));
    // The citation items are place holders with the CIF mark for an unknown value. The lone "?" is
    // the one row of the author loop, since a CIF loop needs at least one value.
    for (const char* s : {"_citation_journal_abbrev ?", "_citation_journal_volume ?", "_citation_page_first     ?",
                          "_citation_page_last      ?", "_citation_article_id     ?", "_citation_year           ?",
                          "loop_", "_citation_author_name", "?", ""})
        L(s);
    L("_atomic_positions_source_database_code_ICSD  ?")("_atomic_positions_source_other    .  ")("");
    // Two lines of a single semicolon open and close an empty CIF text field. The semicolon counts
    // as a delimiter only as the first character of its line, so nothing may be put before it.
    L("_Neel_temperature  ?")("_magn_diffrn_temperature  ?")("_exptl_crystal_magnetic_properties_details")(";")(";");
    L("_active_magnetic_irreps_details")(";")(";").Blank();
    L("_magnetic_space_group_standard_setting  'no'");
    L("_parent_space_group.name_H-M  \"" + Packed(g.Parent_Symbol) + "\"");
    // An unknown parent group is written "?", as Magport's reader and the
    // library's take it, never as a number no group has.
    L("_parent_space_group.IT_number  " +
      (g.Parent_Number >= 1 && g.Parent_Number <= 230 ? Fmt_I(g.Parent_Number, 3) : std::string("  ?")))("");
    // Both texts are reduced first so that a field of blanks counts as empty and is written as
    // "?". That mark stays outside the quotes, because a quoted "?" is an ordinary text in CIF.
    const std::string bns = Trim(g.BNS_Number), bns_symbol = Packed(g.BNS_Symbol);
    L("_space_group_magn.number_BNS " + (bns.empty() ? std::string("?") : bns));
    L("_space_group_magn.name_BNS   " + (bns_symbol.empty() ? std::string("?") : "\"" + bns_symbol + "\""));
    // A blank transformation is written as the identity, with no change of axes and no origin
    // shift.
    auto transform = [](const std::string& t) { return Trim(t).empty() ? std::string("a,b,c;0,0,0") : Trim(t); };
    L("_parent_space_group.transform_Pp_abc  '" + transform(g.Trans_To_Parent) + "'");
    L("_parent_space_group.child_transform_Pp_abc  '" + transform(g.Trans_From_Parent) + "'");
    L("_magnetic_space_group.transform_BNS_Pp_abc  '" + transform(g.Trans_To_Standard) + "'");
    L("_space_group_magn.number_OG  ?")("_space_group_magn.name_OG    ?")("")("");
    const auto cell = Cif::Cell_Texts(job, p, n, true);
    for (std::size_t i = 0; i < 6; ++i) L(Cif::Pad(LTCX_CIF::Cell_Item_Names[i], 18) + cell[i]);
    L("")("");
    // Operators: the coset representatives, which the group stores first,
    // then the products with the centring and anti-centring translations.
    const int translations = std::max(g.Num_Lat, 1) + std::max(g.Num_aLat, 0);
    // With Multip 16, two lattice points and two anti-translations this gives 16 / 4 = 4
    // representatives. Where the division leaves a remainder, all Multip operators are listed, and
    // the search for centrings below then finds nothing to add.
    const int nops = g.Multip % translations == 0 ? g.Multip / translations : g.Multip;
    // Only a negative Phase gives time reversal; an index past the end of MSymOp counts as "+1".
    auto reversal = [&](int i) {
        return std::size_t(i) < g.MSymOp.size() && g.MSymOp[std::size_t(i)].Phase < 0.0f ? "-1" : "+1";
    };
    auto op_text = [&](int i) {
        return std::size_t(i) < g.SymopSymb.size() ? Packed(g.SymopSymb[std::size_t(i)]) : std::string("x,y,z");
    };
    std::vector<std::string> ops;
    // The index starts at 0 and the written id at 1, so the first row reads "   1  x,y,z,+1" when
    // the group starts with the identity.
    for (int i = 0; i < nops; ++i) ops.push_back(Fmt_I(i + 1, 4) + "  " + op_text(i) + "," + reversal(i));
    L.Loop({"    _space_group_symop_magn_operation.id", "    _space_group_symop_magn_operation.xyz"}, ops);
    if (g.Num_Lat >= 2 || g.Num_aLat >= 1) {
        // The first row is operator 0 without time reversal, so the ids of the translations found
        // below start at 2.
        std::vector<std::string> cen = {Fmt_I(1, 4) + "  " + op_text(0) + ",+1"};
        const LTCX_Math::Mat3<int> I{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        // Past the representatives, an operator whose rotation is the identity is a pure
        // translation. With Multip 16 and nops 8, indices 8 to 15 are searched. Anti-centrings
        // come out in the same loop, marked "-1" by reversal.
        for (int j = nops; j < g.Multip && std::size_t(j) < g.SymOp.size(); ++j)
            if (g.SymOp[std::size_t(j)].Rotation == I)
                cen.push_back(Fmt_I(int(cen.size()) + 1, 4) + "  " + op_text(j) + "," + reversal(j));
        L("").Loop({"    _space_group_symop_magn_centering.id", "    _space_group_symop_magn_centering.xyz"}, cen);
    }
    L("");
    Cif::Site_Loops(L, job, p, Cif::Site_File::mcif);
    // Moments along the cell axes.
    const int off = Code_Slots::Atom_Offset(job, p), nat = Code_Slots::Atom_Count(job, p);
    std::vector<std::string> moments;
    // Row of the moment lists. It counts only the atoms that pass the N_t test, not all atoms: for
    // N_t of 1, 0, 3 the moments are taken from rows 0 and 1.
    int k = 0;
    for (int a = off + 1; a <= off + nat; ++a) {
        const int nt = job.atoms.N_t[std::size_t(a - 1)];
        if (nt != 1 && nt != 3) continue;
        // Asks for the label with the same Site_File as Site_Loops above, since the moment loop
        // refers to atom sites by label.
        std::string row = " " + Cif::Site_Of(job, p, a, Cif::Site_File::mcif).label;
        for (int c = 0; c < 3; ++c) {
            float m = 0.0f, s = 0.0f;
            // With Jbt 10 the moment is read from the atom's own values in slots 6 to 8; other
            // phases take it from the output lists at row k.
            if (st.Jbt == 10) {
                m = job.atoms.value[Atom_Tables::Index(a, 6 + c)];
                const int num = job.atoms.number[Atom_Tables::Index(a, 6 + c)];
                const auto& sv = job.work.param.SVALX;
                // A parameter number of 0 or less, or one past the end of SVALX, gives a sigma of
                // zero.
                s = num > 0 && std::size_t(num) < sv.size() ? sv(std::size_t(num)) : 0.0f;
            } else if (k < Output_Tables::MAG_MOMENT_ENTRIES) {
                m = job.output.MAG_MOMENT_LIST[std::size_t(p - 1)][std::size_t(k)][std::size_t(c)];
                s = job.output.MAG_MOMENT_SIGMA[std::size_t(p - 1)][std::size_t(k)][std::size_t(c)];
                // Written as a negated comparison so that a NaN becomes zero as well as a sigma of
                // 0.0001 or less.
                if (!(s > 1.0e-4f)) s = 0.0f;
            }
            row += " " + Cif::Su(m, s);
        }
        ++k;
        moments.push_back(row);
    }
    // A phase without magnetic atoms gets no moment loop, as a loop header without rows is not
    // valid CIF.
    if (!moments.empty()) {
        L.Blank()("");
        L.Loop({"    _atom_site_moment.label", "    _atom_site_moment.crystalaxis_x",
                "    _atom_site_moment.crystalaxis_y", "    _atom_site_moment.crystalaxis_z"},
               moments);
    }
    L("");
    Write_Run_Output(job, name, L.All());
}

}  // namespace Korvel
