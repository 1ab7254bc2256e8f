// The structure report CIF of one pattern: a submission template with the
// refined values of every phase filled in and "?" wherever the author must
// complete it. One global block, then one block per phase.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include "codes/slot_walk.hpp"
#include "exports/cif_lines.hpp"
#include "formats/structure_writers.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "exports/export_writers.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_agreement.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I_Wide;
using LTCX_Structure_Files::Detail::Append_CIF_Block;
using LTCX_Structure_Files::Detail::CIF_Block;
using LTCX_Text::Trimmed;

namespace {

// Fills a structure report template in one Cif::Lines: a global block first, then for each phase
// the chemical, crystal, experiment and refinement, and site sections in that order. Fixed
// stretches come from Append_CIF_Block, and several sections cut or rename lines of what they have
// just appended, so the code depends on the exact wording of the template. Two collections live
// across the phases: the species already listed and the block names already used. Is_Cif_Report
// recognises such a file later by the mark that Header_And_Global puts on its second line.
std::string Trim(std::string_view s) { return std::string(Trimmed(s)); }

// Used both to write the heading and to recognise a report afterwards. With a different wording,
// reports already on disk would no longer be recognised.
constexpr std::string_view Report_Mark = "Korvel-generated CIF output file";

void Header_And_Global(Cif::Lines& L, const Job_State& job, int npatt) {
    L(std::string(78, '#'));
    // This must remain the second line of the file, because Is_Cif_Report looks for the mark there
    // and nowhere else.
    L("###      " + std::string(Report_Mark) + "  (version: December 2016)      ###");
    L("###      Template of CIF submission form for structure report              ###");
    L(std::string(78, '#')).Blank();
    L("# This file has been generated using Korvel.2k taking one example of ");
    L("# structure report provided by Acta Cryst. It is given as a 'template' with ");
    L("# filled structural items. Many other items are left unfilled and it is the  ");
    L("# responsibility of the user to properly fill or suppress them. In principle ");
    L("# all question marks '?' should be replaced by the appropriate text or ");
    L("# numerical value depending on the kind of CIF item. ");
    L("# Please refer to the CIF manual and the core dictionary cif_core.dic of the IUCr.");
    L.Blank()("# Please notify any error or suggestion to: ")("# the maintainers of Korvel.");
    L("# Improvements will be progressively added as needed.").Blank().Rule();
    L(" data_global").Rule().Blank()("# PROCESSING SUMMARY (IUCr Office Use Only)").Blank();
    L.Holder("_journal_data_validation_number").Blank();
    L.Holders({"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
               "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
               "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name",
               "_journal_coeditor_code"});
    L.Text_Field("_journal_coeditor_notes").Holder("_journal_techeditor_code").Text_Field("_journal_techeditor_notes");
    L.Holders({"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume", "_journal_issue",
               "_journal_page_first", "_journal_page_last", "_journal_paper_category", "_journal_suppl_publ_number",
               "_journal_suppl_publ_pages"});
    L.Blank().Rule().Blank()("# 1. SUBMISSION DETAILS").Blank();
    L("_publ_contact_author_name            ?  # Name of author for correspondence");
    L("_publ_contact_author_address            # Address of author for correspondence")("; ?")(";");
    L.Holders({"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"}).Blank();
    L.Text_Field("_publ_contact_letter").Blank();
    L.Holders({"_publ_requested_journal", "_publ_requested_coeditor_name"});
    L("_publ_requested_category             ?   # Acta C: one of CI/CM/CO/FI/FM/FO").Blank().Blank();
    L("# Definition of non standard CIF items (Reliability indices used in KORVEL) ").Blank();
    // Each row below gives three values in the order of these items: name, explanation, and
    // whether the item is standard. The names must match those Experiment_Refinement writes for a
    // powder pattern.
    L("loop_ ")("_publ_manuscript_incl_extra_item")("_publ_manuscript_incl_extra_info")(
        "_publ_manuscript_incl_extra_defn");
    L("#      Name                               Explanation                 Standard?");
    L("#     ------                              -----------                 ---------");
    L(" '_pd_proc_ls_prof_cR_factor'    'Prof. R-factor CORRECTED for background'   no");
    L(" '_pd_proc_ls_prof_cwR_factor'   'wProf.R-factor CORRECTED for background'   no");
    L(" '_pd_proc_ls_prof_cwR_expected' 'wProf.Expected CORRECTED for background'   no");
    L(" '_pd_proc_ls_prof_chi2'         'Chi-square for all considered points'      no");
    L(" '_pd_proc_ls_prof_echi2'        'Chi-2 for points with Bragg contribution'  no");
    L.Rule().Blank()("# 3. TITLE AND AUTHOR LIST").Blank();
    // Only the control file's "COMM" prefix is dropped from the title.
    std::string title = Trim(job.kvc.Title);
    // rfind with start 0 tests for a prefix, so "COMM" further inside the title stays. The second
    // trim removes the blanks that followed the prefix: "COMM  Sample; 300 K" ends up as "Sample,
    // 300 K".
    if (title.rfind("COMM", 0) == 0) title.erase(0, 4);
    title = Trim(title);
    std::replace(title.begin(), title.end(), ';', ',');   // a ';' opening a line would end the field
    // The ';' in the first column opens a text field and the next ';' closes it, so the title may
    // hold quotes or blanks without ending the value.
    L("_publ_section_title")("; '" + title + "'")(";");
    L("_publ_section_title_footnote")(";")(";").Blank();
    L("# The loop structure below should contain the names and addresses of all ");
    L("# authors, in the required order of publication. Repeat as necessary.").Blank();
    L("loop_")("    _publ_author_name")("    _publ_author_footnote")("    _publ_author_address");
    L("?                                   #<--'Last name, first name' ")("; ?")(";")("; ?")(";");
    L.Blank().Rule().Blank()("# 4. TEXT").Blank();
    L("_publ_section_synopsis")(";  ?")(";")("_publ_section_abstract")("; ?")(";          ");
    L.Text_Field("_publ_section_comment");
    L("_publ_section_exptl_prep      # Details of the preparation of the sample(s)");
    L("                              # should be given here. ")("; ?")(";");
    for (const char* t : {"_publ_section_exptl_refinement", "_publ_section_references",
                          "_publ_section_figure_captions", "_publ_section_acknowledgements"})
        L.Text_Field(t);
    L.Blank().Rule().Blank().Rule();
    L("# If more than one structure is reported, the remaining sections should be ");
    L("# completed per structure. For each data set, replace the '?' in the");
    L("# data_? line below by a unique identifier.");
    (void)npatt;
}

// Species are marked in `written` by number, so one that occurs in several phases is listed in the
// first of them only. The caller must hand in the same array for each phase.
void Chemical_Section(Cif::Lines& L, const Job_State& job, int p, int n, std::array<bool, N_SPE>& written) {
    // The template's chemical section up to its own scattering loop, which
    // is replaced here by the species of the phase.
    std::vector<std::string>& all = L.All();
    // Remembers where this section begins, so that the search below cannot reach a "loop_" of an
    // earlier section or phase.
    const std::size_t start = all.size();
    Append_CIF_Block(CIF_Block::Chemical_Data, all);
    // Searches backwards for the last "loop_" of the template and drops it with everything after
    // it. The counter stays one above the index, so the unsigned value stops at start without
    // wrapping below zero. Without a match the block is left whole.
    for (std::size_t i = all.size(); i > start; --i)
        if (all[i - 1] == "loop_") {
            all.resize(i - 1);
            break;
        }
    const int code = job.phase.In_Pattern(p, n).Jtyp;
    // Selects between the long row with form-factor coefficients and the short row with a
    // scattering length. Electrons (4) share the long form with the X-ray codes 0 and 2.
    const bool xray = code == 0 || code == 2 || code == 4;
    std::vector<std::string> rows;
    // Atoms are numbered through the phases and from 1: an offset of 3 and a count of 2 mean atoms
    // 4 and 5.
    const int off = Code_Slots::Atom_Offset(job, p), nat = Code_Slots::Atom_Count(job, p);
    for (int a = off + 1; a <= off + nat; ++a) {
        // The sign of the species number is dropped here, since just its size selects the entry.
        // Numbers outside 1 to N_SPE are passed over, which protects both the `written` array and
        // the species lookup.
        const int k = std::abs(job.formf.ISPC(a, 1, n));
        if (k < 1 || k > N_SPE || written[std::size_t(k - 1)]) continue;
        written[std::size_t(k - 1)] = true;
        const Species_Entry& s = job.formf.Species(k, n);
        // An empty symbol becomes "?", so the row still has a value in its first column; a blank
        // there would shift the remaining values by one item.
        const std::string name = LTCX_Text::Fixed_Text(s.SYMB.empty() ? std::string("?") : s.SYMB, 4);
        if (xray) {
            // One loop row spread over three text lines: the symbol and six coefficients, then
            // three coefficients and the two dispersion terms, then the source. That makes 1 + 9 +
            // 2 + 1 = 13 values, which must equal the number of items named below.
            std::string r1 = name, r2 = "    ";
            for (int i = 0; i < 6; ++i) r1 += Fmt_F_Wide(s.FFV[std::size_t(i)], 10, 5);
            for (int i = 6; i < 9; ++i) r2 += Fmt_F_Wide(s.FFV[std::size_t(i)], 10, 5);
            r2 += Fmt_F_Wide(s.Dfp, 10, 5) + Fmt_F_Wide(s.Dfpp, 10, 5);
            rows.push_back(r1 + "\n" + r2 + "\n International_Tables_for_Crystallography_Vol.C(1991)_Tables_6.1.1.4_and_6.1.1.5");
        } else {
            // In this case Dfp holds the neutron scattering length, and the row has three values:
            // symbol, length, source.
            rows.push_back(name + Fmt_F_Wide(s.Dfp, 10, 5) + " Sears_Neutron_News_Vol.3_p.26_1992");
        }
    }
    std::vector<std::string> items = {"    _atom_type_symbol               "};
    if (xray) {
        // The names follow the order of FFV: a1 b1 to a4 b4 are its first eight entries and c is
        // the ninth. Reordering one side alone would mislabel the coefficients.
        for (const char* c : {"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4"})
            items.push_back(std::string("    _atom_type_scat_Cromer_Mann_") + c + " ");
        items.push_back("    _atom_type_scat_Cromer_Mann_c ");
        items.push_back("    _atom_type_scat_dispersion_real ");
        items.push_back("    _atom_type_scat_dispersion_imag ");
    } else {
        items.push_back("    _atom_type_scat_length_neutron      ");
    }
    items.push_back("    _atom_type_scat_source          ");
    // When an earlier phase has already listed the species of this one, there are no rows and Loop
    // writes nothing, heading included.
    L.Loop(items, rows);
    L.Blank().Rule().Blank();
}

// The flag `powder` affects two things, the heading and the specimen block; symmetry, cell and
// absorption are written alike for both kinds of data.
void Crystal_Section(Cif::Lines& L, const Job_State& job, int p, int n, bool powder) {
    L(powder ? "# 6. POWDER SPECIMEN AND CRYSTAL DATA" : "# 6. CRYSTAL DATA").Blank();
    Cif::Symmetry_Lines(L, job, p);
    L.Blank();
    // With false, refined cell values are taken only from a refinement of X-ray or neutron data.
    Cif::Cell_Lines(L, job, p, n, false);
    Append_CIF_Block(CIF_Block::Cell_Details, L.All());
    Append_CIF_Block(powder ? CIF_Block::Powder_Specimen : CIF_Block::Crystal_Specimen, L.All());
    Append_CIF_Block(CIF_Block::Absorption_Experimental, L.All());   // ends with section 7's first field
}

// Nothing is put between name and value, so each caller's literal must carry the blanks that
// separate them.
std::string Field(const std::string& name, const std::string& value) { return name + value; }

// Continues section 7, whose first field Crystal_Section has already written, so it has to be
// called directly after it. `powder` selects between the pattern items and the template blocks for
// integrated reflections.
void Experiment_Refinement(Cif::Lines& L, const Job_State& job, int p, int n, bool powder) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const float zero = job.globals.value[Pattern_Globals::Index(Global_Slot::Zero, n)];
    if (powder) Append_CIF_Block(CIF_Block::Powder_Instrument, L.All());
    L.Blank().Holder("_diffrn_ambient_temperature");
    const int code = job.phase.In_Pattern(p, n).Jtyp;
    const std::string wl = Fmt_F_Wide(pf.Lambda1, 12, 5);
    // The order of the tests matters. Electrons go first, because the next two branches accept any
    // code other than 0 and 2. Code 1 with Uni 1 is thus time of flight, code 1 otherwise a
    // reactor, and code 0 with Ilo 3 a synchrotron. The time-of-flight branch and the last one
    // write no wavelength.
    if (code == 4) {
        L("_diffrn_source                   'Electron Microscope' ")("_diffrn_radiation_type           'Electrons' ");
        L("_diffrn_radiation_wavelength      " + wl);
        L("_diffrn_source_type  ?  # Put here the type of electron microscope and site");
    } else if (code != 0 && code != 2 && pf.Uni == 1) {
        L("_diffrn_source           'spallation source'")("_diffrn_source_target     ?  # Put here the type of target ");
        L("_diffrn_radiation_type   'TOF Neutron Diffraction' ");
        L("_diffrn_source_type       ?  # Put here the diffractometer and site ");
    } else if (code != 0 && code != 2) {
        L("_diffrn_source           'nuclear reactor' ");
        L("_diffrn_radiation_type   'Constant Wavelength Neutron Diffraction' ");
        L("_diffrn_radiation_wavelength      " + wl)("_diffrn_source_type      ?  # Put here the diffractometer and site");
    } else if (pf.Ilo == 3) {
        L("_diffrn_source          'Synchrotron' ")("_diffrn_radiation_type  ?  # Put here the name of the beam-line and site ");
        L("_diffrn_radiation_wavelength      " + wl);
    } else {
        L("_diffrn_source              ? # Put here: 'rotating-anode X-ray tube' or similar ");
        L("_diffrn_radiation_type     'X-ray' ")("_diffrn_source_target       ? # Put here the chemical symbol of the anode");
    }
    L.Blank().Holders({"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type", "_diffrn_measurement_method"});
    L("_diffrn_detector_area_resol_mean     ? ").Holder("_diffrn_detector");
    L("_diffrn_detector_type                ? # make or model of detector");
    const int npts = job.setup.pattern[std::size_t(n - 1)].NPTS;
    if (powder) {
        L("_pd_meas_scan_method      ?   # options are 'step', 'cont',")("                              # 'tof', 'fixed' or");
        L("                              # 'disp' (= dispersive)")("_pd_meas_special_details")(";  ?")(";").Blank();
        L("#  The following four items give details of the measured (not processed)");
        L("#  powder pattern.  Angles are in degrees.").Blank();
        // The number is formatted in a fixed field and its leading blanks are then removed, so the
        // values start in one column right after the 34 characters of the name.
        L(Cif::Pad("_pd_meas_number_of_points", 34) + Cif::Left_Field(Fmt_I_Wide(npts, 6)));
        L(Cif::Pad("_pd_meas_2theta_range_min", 34) + Cif::Left_Field(Fmt_F_Wide(pf.Thmin, 12, 5)));
        L(Cif::Pad("_pd_meas_2theta_range_max", 34) + Cif::Left_Field(Fmt_F_Wide(pf.Thmax, 12, 5)));
        L(Cif::Pad("_pd_meas_2theta_range_inc", 34) + Cif::Left_Field(Fmt_F_Wide(pf.Step, 12, 6)));
        if (pf.Uni == 1) {
            // Two of the three items are left as "?" for the author; the fixed angle is known from
            // the pattern's bank.
            L.Blank()("# The following three items are used for time-of-flight measurements only.").Blank();
            L.Holders({"_pd_instr_dist_src/spec", "_pd_instr_dist_spec/detc"}, 34);
            L(Cif::Pad("_pd_meas_2theta_fixed", 34) + Cif::Left_Field(Fmt_F_Wide(pf.Bank_2Theta, 10, 4)));
        }
    } else {
        Append_CIF_Block(CIF_Block::Reflections_Standards, L.All());
    }
    Append_CIF_Block(CIF_Block::Refinement_Heading, L.All());
    if (powder) {
        const Profile_Agreement& r = job.profile_agreement.row[std::size_t(n - 1)];
        const Pattern_Agreement& a = job.setup.agreement[std::size_t(n - 1)];
        // Index of this phase and pattern in the flat table of Bragg R values.
        const std::size_t t = Output_Tables::Index(p, n);
        L.Blank()("# Use the next field to give any special details about the fitting of the")("# powder pattern.").Blank();
        L.Text_Field("_pd_proc_ls_special_details").Blank()("# The next three items are given as text.").Blank();
        L.Holders({"_pd_proc_ls_profile_function", "_pd_proc_ls_background_function"}, 34);
        L.Text_Field("_pd_proc_ls_pref_orient_corr").Blank();
        L("#  The following profile R-factors are NOT CORRECTED for background");
        L("#  The sum is extended to all non-excluded points.")("#  These are the current CIF standard").Blank();
        L(Field("_pd_proc_ls_prof_R_factor          ", Fmt_F_Wide(r.Rp, 12, 4)));
        L(Field("_pd_proc_ls_prof_wR_factor         ", Fmt_F_Wide(r.Rwp, 12, 4)));
        L(Field("_pd_proc_ls_prof_wR_expected       ", Fmt_F_Wide(a.A.Rexp, 12, 4))).Blank();
        L("#  The following profile R-factors are CORRECTED for background");
        L("#  The sum is extended to all non-excluded points.");
        L("#  These items are not in the current CIF standard, but are defined above").Blank();
        L(Field("_pd_proc_ls_prof_cR_factor          ", Fmt_F_Wide(r.Rp_conv, 12, 4)));
        L(Field("_pd_proc_ls_prof_cwR_factor         ", Fmt_F_Wide(r.Rwp_conv, 12, 4)));
        L(Field("_pd_proc_ls_prof_cwR_expected       ", Fmt_F_Wide(a.A.Re_net, 12, 4))).Blank();
        L("#  The following items are not in the CIF standard, but are defined above").Blank();
        L(Field("_pd_proc_ls_prof_chi2           ", Fmt_F_Wide(a.A.Chi2, 12, 4)));
        L(Field("_pd_proc_ls_prof_echi2          ", Fmt_F_Wide(a.B.Chi2, 12, 4))).Blank();
        L("#  Items related to LS refinement").Blank();
        // The table may be shorter than the index asks for; the R value is then printed as 0
        // instead of reading past the end.
        const float rb = t < job.output.BRAGG_R.size() ? job.output.BRAGG_R[t] : 0.0f;
        const auto& soft = job.closing.soft_calc[std::size_t(p - 1)];
        L(Field("_refine_ls_R_I_factor           ", Fmt_F_Wide(rb, 12, 4)));
        // The reflection count belongs to this phase in this pattern, while the parameter count
        // belongs to the whole job and is therefore the same in each phase block.
        L(Field("_refine_ls_number_reflns          ", Fmt_I_Wide(job.data.NREF(p, n), 12)));
        L(Field("_refine_ls_number_parameters      ", Fmt_I_Wide(job.codes.NUM_LSQ_PARAMS, 12)));
        // Restraints are counted as the soft distances plus the soft angles of the phase: 4
        // distances and 2 angles give 6.
        L(Field("_refine_ls_number_restraints      ", Fmt_I_Wide(soft.Dist.Count + soft.Ang.Count, 12)));
        // These items are angles, so they are written for Uni 0 only. Minimum and maximum have the
        // zero taken off, as in the powder-pattern CIF; the step needs no correction.
        if (pf.Uni == 0) {
            L.Blank()("# The following four items apply to angular dispersive measurements.");
            L("# 2theta minimum, maximum and increment (in degrees) are for the ");
            L("# intensities used in the refinement.").Blank();
            L(Field("_pd_proc_2theta_range_min          ", Fmt_F_Wide(pf.Thmin - zero, 12, 4)));
            L(Field("_pd_proc_2theta_range_max          ", Fmt_F_Wide(pf.Thmax - zero, 12, 4)));
            L(Field("_pd_proc_2theta_range_inc          ", Fmt_F_Wide(pf.Step, 12, 6)));
            L(Field("_pd_proc_wavelength                ", Fmt_F_Wide(pf.Lambda1, 12, 6)));
        }
        L.Blank()("_pd_block_diffractogram_id        ?  # The id used for the block containing");
        L("                                     # the powder pattern profile (section 11)").Blank();
        L("# Give appropriate details in the next two text fields.").Blank();
        L.Holders({"_pd_proc_info_excluded_regions", "_pd_proc_info_data_reduction"}, 34);
    } else {
        Append_CIF_Block(CIF_Block::Reflection_Totals, L.All());
        std::vector<std::string>& all = L.All();
        // Limits the search below to the block appended next, so a same heading in an earlier
        // phase is not found.
        const std::size_t start = all.size();
        Append_CIF_Block(CIF_Block::Refinement_Computing, all);
        // The refinement items of the template, its program lines replaced.
        for (std::size_t i = start; i < all.size(); ++i)
            if (all[i] == "# The following items are used to identify the programs used.") {
                // Cuts from the line before the heading onwards, because both that line and the
                // heading are written again below, followed by the program names of this run.
                // `all` already holds the earlier sections, so i - 1 cannot fall below zero.
                all.resize(i - 1);
                break;
            }
    }
    // Reached for both kinds of data: the powder case has appended no program lines of its own,
    // and the other case has just had them removed.
    L.Blank()("# The following items are used to identify the programs used.").Blank();
    L.Holder("_computing_data_collection");
    if (!powder) L.Holder("_computing_cell_refinement")("_computing_data_reduction            'QUILLANE (LTCX-v.1)'");
    L.Holder("_computing_structure_solution")("_computing_structure_refinement      KORVEL");
    L.Holders({"_computing_molecular_graphics", "_computing_publication_material"});
    L.Blank().Rule().Blank();
}

// Writes the atom loops of the phase and then the geometry template, whose heading is adapted in
// place.
void Site_And_Geometry(Cif::Lines& L, const Job_State& job, int p) {
    L("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS").Blank();
    Cif::Site_Loops(L, job, p, Cif::Site_File::report);
    std::vector<std::string>& all = L.All();
    const std::size_t start = all.size();
    Append_CIF_Block(CIF_Block::Geometry_Section, all);
    // The heading is changed only on an exact match among the lines just appended; the number of
    // lines stays the same, so the index remains valid.
    for (std::size_t i = start; i < all.size(); ++i)
        if (all[i] == "# 10. MOLECULAR GEOMETRY") all[i] = "# 10. DISTANCES AND ANGLES / MOLECULAR GEOMETRY ";
    // A " " is what Blank() writes. The closing one is dropped because the caller goes on with its
    // own separator, either the line naming the next phase or the blank before the character-set
    // lines.
    if (!all.empty() && all.back() == " ") all.pop_back();
}

}  // namespace

bool Is_Cif_Report(std::string_view name) {
    // The mark stands on the second line: only the head of the user's own
    // file is read (another user's, or a huge one, never).
    std::string head, why;
    // A head of 4096 bytes is ample for two short lines. When it cannot be read the answer is
    // simply false, and the reason in `why` is not passed on.
    if (!LTCX_Files::Head_Of_Own_File(LTCX_Files::To_Path(name), 4096, head, why)) return false;
    std::istringstream in(head);
    std::string line;
    // Both reads must succeed, so an empty file or one with a single line is no report. The mark
    // may stand anywhere in the line, since it is written between '#' signs.
    return std::getline(in, line) && std::getline(in, line) && line.find(Report_Mark) != std::string::npos;
}

// Collects the complete report before writing it, so the file is written once, at the end. The
// phase sections share L, and their order fixes the section numbers in the text.
void WRITE_CIF_REPORT(Job_State& job, std::string_view name, int pattern) {
    // With no phases the loop is skipped and the file holds the global block and the character-set
    // lines.
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    const int npatt = Code_Slots::Patterns(job);
    // A pattern number out of range is moved to the nearest valid one, so 0 becomes pattern 1;
    // WRITE_POWDER_CIF returns in that case. The clamp requires job.npatt to be at least 1.
    const int n = std::clamp(pattern, 1, job.npatt);
    // Both conditions are needed: the job-wide Cry and the Int of this pattern must be 0 before
    // the profile items are written.
    const bool powder = job.kvc.Cry == 0 && job.patt.pattern[std::size_t(n - 1)].Int == 0;
    // The braces set every flag to false. It is declared outside the loop over the phases because
    // Chemical_Section relies on the marks of earlier phases.
    std::array<bool, N_SPE> written{};
    Cif::Lines L;
    Header_And_Global(L, job, npatt);
    // The name of the global block is entered beforehand, so a phase called "Global" as number 2
    // becomes "Global_2" and does not repeat data_global.
    std::set<std::string> used = {"global"};
    for (int p = 1; p <= nph; ++p) {
        // The first phase follows the remark that closes the global part and needs just a blank
        // line; later ones get a line with their number.
        if (p == 1)
            L.Blank();
        else
            L("#============================== phase " + std::to_string(p) + " ==============================");
        L("data_" + Cif::Block_Name(job.phase.phase[std::size_t(p - 1)].Name, p, used));
        // These four calls must stay in this order: the crystal section ends inside section 7,
        // which the next call continues, and the site section removes the last blank so that the
        // separator after it fits.
        Chemical_Section(L, job, p, n, written);
        Crystal_Section(L, job, p, n, powder);
        Experiment_Refinement(L, job, p, n, powder);
        Site_And_Geometry(L, job, p);
    }
    L.Blank();
    // Written once after the last phase, because the lines close the file and not a single block.
    Cif::Character_Set_Lines(L);
    Write_Run_Output(job, name, L.All());
}

}  // namespace Korvel
