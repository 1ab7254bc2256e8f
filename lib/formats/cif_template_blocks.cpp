// The fixed text of the CIF submission templates: data names of the core and
// powder dictionaries with "?" placeholders, empty text fields and loops,
// and the comments that tell the author what each item is for. Authors edit
// and send these files, so every name, comment and spacing is kept exactly.
#include <initializer_list>
#include <string>
#include <vector>

#include "formats/structure_writers.hpp"
#include "math/fixed_text.hpp"

namespace LTCX_Structure_Files::Detail {

namespace {

using LTCX_Text::Fixed_Text;

// Padded with blanks to n characters; a longer name is never cut.
std::string Pad(std::string_view s, std::size_t n) {
    // Works on a copy, so the data name itself stays unchanged. A name of exactly n characters
    // comes back without a trailing blank, so whatever the caller appends next stands directly
    // against it.
    std::string t(s);
    if (t.size() < n) t.append(n - t.size(), ' ');
    return t;
}

// Appends template text to a vector owned by the caller. Calls return the object itself, so a
// chain such as L("a").Blank()("b") adds its lines in the order they are read. The order of calls
// is therefore the order of lines in the CIF.
class Lines {
public:
    explicit Lines(std::vector<std::string>& l) : l_(l) {}
    Lines& operator()(std::string s) {
        l_.push_back(std::move(s));
        return *this;
    }
    // A blank line holds one space and is not an empty string. Place_Value skips it because it
    // finds no character other than a blank.
    Lines& Blank() { return (*this)(" "); }
    // One "#" and 77 "=" make 78 characters, the same width as the banner lines. The "#" makes the
    // line a CIF comment.
    Lines& Rule() { return (*this)("#" + std::string(77, '=')); }
    // blank, rule, blank, heading, blank
    Lines& Section(const std::string& heading) { return Blank().Rule().Blank()(heading).Blank(); }
    // The name fills columns 1 to 37 and "?" lands in column 38: "_cell_formula_units_Z" has 21
    // characters and gets 16 blanks. Keep names here to 36 characters or fewer, because
    // Place_Value needs a blank after the name to recognise it.
    Lines& Open38(std::initializer_list<const char*> names) {
        for (const char* n : names) (*this)(Pad(n, 37) + "?");
        return *this;
    }
    // The same layout with "?" in column 35, so a name may have at most 33 characters if a blank
    // is to remain before the placeholder.
    Lines& Open35(std::initializer_list<const char*> names) {
        for (const char* n : names) (*this)(Pad(n, 34) + "?");
        return *this;
    }
    // Adds three lines per name: the name alone, "; ?" and the closing ";". CIF recognises a text
    // field by a semicolon in column 1, so these lines must not be indented. Place_Value compares
    // the second line with exactly "; ?", so a change of spelling here has to be made there as
    // well.
    Lines& Text_Field(std::initializer_list<const char*> names) {
        for (const char* n : names) (*this)(n)("; ?")(";");
        return *this;
    }
    // The data name padded to column q - 1, "?", the comment from column c.
    Lines& Item_Comment(const char* name, int q, int c, const char* comment) {
        // Columns count from 1. With q = 38 and c = 42 the name is padded to 37, "?" takes column
        // 38, columns 39 to 41 are blank and the comment starts in 42. A column of 0 would become
        // a huge unsigned width, so q and c must be at least 1.
        return (*this)(Pad(Pad(name, std::size_t(q - 1)) + "?", std::size_t(c - 1)) + comment);
    }
    // For names whose value follows on later lines: no "?" is written here, and the caller adds
    // the text field itself.
    Lines& Name_Comment(const char* name, int c, const char* comment) {
        return (*this)(Pad(name, std::size_t(c - 1)) + comment);
    }
    // Puts further comment text under a comment begun by Item_Comment or Name_Comment. Pass the
    // same c as there, or the "#" signs no longer line up.
    Lines& Continuation(int c, const char* comment) {
        return (*this)(std::string(std::size_t(c - 1), ' ') + comment);
    }

private:
    // A reference, so lines go straight into the caller's vector, which must outlive this object.
    // Growth of the vector does no harm, since no reference to an element is kept here.
    std::vector<std::string>& l_;
};

// Writes "loop_", one line per name padded to width, then a single row with as many "?" as there
// are names, and a blank line. CIF needs the values of a loop to be a multiple of its names, so
// the row is built in the same pass as the headings. Six names with a four-blank indent give "
// ?   ?   ?   ?   ?   ?".
void Geometry_Loop(Lines& L, std::initializer_list<const char*> names, const std::string& indent, int width) {
    L("loop_");
    std::string row = indent;
    bool first = true;
    for (const char* n : names) {
        // The width includes the indent. The blanks it leaves at the end of the line are part of
        // the template text.
        L(Pad(indent + n, std::size_t(width)));
        row += first ? "?" : "   ?";
        first = false;
    }
    L(row).Blank();
}

}  // namespace

// Declared ahead because Append_CIF_Block calls it before its definition further down.
static void Append_Fixed_Block(CIF_Block block, std::vector<std::string>& lines);

// Stands outside the CIF_Block cases, so a caller has to add it by its own call. The lines all
// begin with "#" and are comments to a CIF reader.
void Append_Character_Set_Trailer(std::vector<std::string>& lines) {
    lines.push_back(Fixed_Text("# The following lines are used to test the character set of files sent by", 78));
    lines.push_back(Fixed_Text("# network email or other means. They are not part of the CIF data set.", 78));
    lines.push_back(Fixed_Text("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 78));
    // The backslashes before the quote and before the other backslash belong to the C++ literal:
    // the line written has one double quote and one backslash. The blank at its end is part of the
    // text.
    lines.push_back("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
}

namespace {

// The item's "?" after its name on line i, replaced by the value; a name
// alone on its line with a "; ?" text field below takes the text there.
bool Place_Value(std::vector<std::string>& lines, std::size_t i, const CIF_Item_Value& v) {
    // This reference points into the vector. The insert further down may move the elements, so
    // line must not be used after it.
    std::string& line = lines[i];
    const std::size_t from = line.find_first_not_of(' ');
    // The name may be indented, as in loops. An all-blank line is refused before compare is
    // called, and a line shorter than the name compares unequal.
    if (from == std::string::npos || line.compare(from, v.name.size(), v.name) != 0) return false;
    const std::size_t after = from + v.name.size();
    // The name has to end at a blank or at the end of the line. So "_diffrn_detector" passes over
    // "_diffrn_detector_area_resol_mean", which stands before it in the same block, and goes on to
    // its own line.
    if (after < line.size() && line[after] != ' ') return false;  // a longer name
    const std::size_t mark = line.find_first_not_of(' ', after);
    // The "?" must stand alone as a placeholder. Once a value such as 293 has replaced it, a
    // second value for the same name no longer matches this line.
    if (mark != std::string::npos && line[mark] == '?' && (mark + 1 == line.size() || line[mark + 1] == ' ')) {
        // The value goes in as given, with no quotes added. A comment later on the line moves
        // right by the length of the value less one: a five-character value shifts it by four
        // columns.
        line.replace(mark, 1, v.value);
        return true;
    }
    // Reached when no unfilled "?" follows the name. The next line must be exactly "; ?", so loop
    // headings, names with a comment beside them and fields opened with ";  ?" keep their
    // placeholders.
    if (mark == std::string::npos && i + 1 < lines.size() && lines[i + 1] == "; ?") {
        // The text begins directly after the opening semicolon, and the closing ";" two lines
        // below the name stays as it is. This is already the final form for a value of one line.
        lines[i + 1] = ";" + v.value;
        if (v.value.find('\n') != std::string::npos) {
            // Splits the value at its newlines, since an element of the vector stands for one line
            // of the file. "a\nb\nc" gives a, b and c; a newline at the end gives a last, empty
            // line.
            std::vector<std::string> text;
            std::size_t a = 0;
            for (std::size_t b; (b = v.value.find('\n', a)) != std::string::npos; a = b + 1)
                text.push_back(v.value.substr(a, b - a));
            // The piece after the last newline, which the loop does not add because it stops when
            // no newline is left.
            text.push_back(v.value.substr(a));
            lines[i + 1] = ";" + text[0];
            // The remaining pieces go in ahead of the closing ";". For "a\nb\nc" the field becomes
            // ";a", "b", "c", ";".
            lines.insert(lines.begin() + std::ptrdiff_t(i + 2), text.begin() + 1, text.end());
        }
        return true;
    }
    return false;
}

}  // namespace

// Appends the fixed text first and then fills it in. The returned count is of values that found a
// placeholder; a caller can compare it with the size of values to learn whether some had no place
// in this block.
int Append_CIF_Block(CIF_Block block, std::vector<std::string>& lines, std::span<const CIF_Item_Value> values) {
    // Taken before the block is appended, so the search covers just the new lines and leaves
    // blocks written earlier untouched, even where they hold the same data name.
    const std::size_t start = lines.size();
    Append_Fixed_Block(block, lines);
    int placed = 0;
    // Values are tried in the order given, and each goes to the first line that accepts it. The
    // inner loop reads lines.size() afresh on every pass, because a text of several lines makes
    // the vector longer.
    for (const CIF_Item_Value& v : values)
        for (std::size_t i = start; i < lines.size(); ++i)
            if (Place_Value(lines, i, v)) {
                ++placed;
                break;
            }
    return placed;
}

// Maps a block to its fixed lines. There is no default case: a block value without a case appends
// nothing. Where a block stands in the file is decided by the order in which the caller appends
// the blocks.
static void Append_Fixed_Block(CIF_Block block, std::vector<std::string>& lines) {
    Lines L(lines);
    switch (block) {
    case CIF_Block::Submission_Banner:
        // The middle line is also 78 characters long, so its closing ### ends flush with the two
        // rows of "#". Changes to the wording have to keep that length.
        L(std::string(78, '#'))("###    CIF submission form for molecular structure report (Acta Cryst. C)  ###")(
            std::string(78, '#'))
            .Blank();
        break;
    case CIF_Block::Global_Header:
        // Opens a CIF data block: items appended afterwards belong to data_global until another
        // data_ line appears. The journal and author sections therefore have to follow this
        // header.
        L.Rule()("data_global").Rule().Blank();
        break;
    case CIF_Block::Global_Sections:
        L("# PROCESSING SUMMARY (IUCr Office Use Only)").Blank().Open38({"_journal_data_validation_number"}).Blank();
        L.Open38({"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
                  "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
                  "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name",
                  "_journal_coeditor_code"});
        L.Text_Field({"_journal_coeditor_notes"}).Open38({"_journal_techeditor_code"}).Text_Field(
            {"_journal_techeditor_notes"});
        L.Open38({"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume", "_journal_issue",
                  "_journal_page_first", "_journal_page_last", "_journal_paper_category",
                  "_journal_suppl_publ_number", "_journal_suppl_publ_pages"});
        L.Section("# 1. SUBMISSION DETAILS");
        L.Item_Comment("_publ_contact_author_name", 38, 42, "# Name of author for correspondence");
        L.Name_Comment("_publ_contact_author_address", 42, "# Address of author for correspondence")("; ?")(";");
        L.Open38({"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"}).Blank();
        L.Text_Field({"_publ_contact_letter"}).Blank();
        L.Open38({"_publ_requested_journal", "_publ_requested_coeditor_name"});
        L.Item_Comment("_publ_requested_category", 38, 42, "# Acta C: one of CI/CM/CO/FI/FM/FO");
        // Written out and not made with Section, because this rule is one character longer than
        // Rule gives (79 instead of 78) and has no blank line before it.
        L("#" + std::string(78, '=')).Blank()("# 3. TITLE AND AUTHOR LIST").Blank();
        // The footnote field is an empty text field without "?", so Place_Value finds no
        // placeholder in it.
        L.Text_Field({"_publ_section_title"})("_publ_section_title_footnote")(";")(";").Blank();
        L("# The loop structure below should contain the names and addresses of all ")(
            "# authors, in the required order of publication. Repeat as necessary.")
            .Blank();
        // Three names need three values per author: the "?" is the name, and the two text fields
        // are the footnote and the address, in that order. To add an author, all five value lines
        // are repeated.
        L("loop_")("    _publ_author_name")("    _publ_author_footnote")("    _publ_author_address")(
            Fixed_Text("?", 36) + "#<--'Last name, first name' ")("; ?")(";")("; ?")(";");
        L.Section("# 4. TEXT");
        L("_publ_section_synopsis")(";  ?")(";")("_publ_section_abstract")("; ?")(Fixed_Text(";", 11));
        L.Text_Field({"_publ_section_comment"});
        // The name has 24 characters, so six blanks bring the "#" to column 31, where the
        // continuation line below starts its own.
        L.Name_Comment("_publ_section_exptl_prep", 31, "# Details of the preparation of the sample(s)");
        L.Continuation(31, "# should be given here. ")("; ?")(";");
        L.Text_Field({"_publ_section_exptl_refinement", "_publ_section_references", "_publ_section_figure_captions",
                      "_publ_section_acknowledgements"});
        L.Blank().Rule().Blank().Rule();
        // This comment points to a data_ line below it, which the case does not append. The caller
        // must supply that line before the items of a structure, or they would fall into the
        // preceding data block.
        L("# If more than one structure is reported, the remaining sections should be ")(
            "# completed per structure. For each data set, replace the '?' in the")(
            "# data_? line below by a unique identifier.");
        break;
    case CIF_Block::Chemical_Data:
        L.Section("# 5. CHEMICAL DATA").Text_Field({"_chemical_name_systematic"});
        L.Open35({"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
                  "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum",
                  "_chemical_formula_weight", "_chemical_melting_point"});
        L.Item_Comment("_chemical_compound_source", 35, 43, "# for minerals and ");
        L.Continuation(43, "# natural products").Blank();
        L("loop_");
        for (const char* n : {"_atom_type_symbol", "_atom_type_description", "_atom_type_scat_dispersion_real",
                              "_atom_type_scat_dispersion_imag", "_atom_type_scat_source"})
            L(Fixed_Text(std::string("    ") + n, 36));
        // The sixth heading of the loop, kept out of the list above because it carries a comment.
        // The row below has six "?" to match, so an author who drops this heading must drop one
        // "?" too.
        L("    _atom_type_scat_length_neutron       # include if applicable");
        L(Fixed_Text("    ?    ?    ?    ?    ?      ?", 36));
        break;
    case CIF_Block::Cell_Details:
        L.Open38({"_cell_formula_units_Z", "_cell_measurement_temperature"}).Text_Field({"_cell_special_details"});
        break;
    case CIF_Block::Crystal_Specimen:
        L.Open38({"_cell_measurement_reflns_used", "_cell_measurement_theta_min", "_cell_measurement_theta_max"})
            .Blank();
        L.Open38({"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
                  "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
                  "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas", "_exptl_crystal_density_method",
                  "_exptl_crystal_F_000"});
        break;
    case CIF_Block::Powder_Specimen:
        L("# The next three fields give the specimen dimensions in mm.  The equatorial")(
            "# plane contains the incident and diffracted beam.")
            .Blank();
        // In this block "?" is in column 35 and comments start in column 43, on the continuation
        // lines as well.
        L.Item_Comment("_pd_spec_size_axial", 35, 43, "# perpendicular to ").Continuation(43, "# equatorial plane");
        L.Item_Comment("_pd_spec_size_equat", 35, 43, "# parallel to ")
            .Continuation(43, "# scattering vector")
            .Continuation(43, "# in transmission");
        L.Item_Comment("_pd_spec_size_thick", 35, 43, "# parallel to ")
            .Continuation(43, "# scattering vector")
            .Continuation(43, "# in reflection")
            .Blank();
        L("# The next five fields are character fields that describe the specimen.").Blank();
        // The comment occupies three lines between the name and its text field. CIF ignores
        // comments there, so the field is still the value of this name.
        L.Name_Comment("_pd_spec_mounting", 43, "# This field should be")
            .Continuation(43, "# used to give details of the ")
            .Continuation(43, "# container.")("; ?")(";");
        L.Item_Comment("_pd_spec_mount_mode", 35, 43, "# options are 'reflection'")
            .Continuation(43, "# or 'transmission'");
        L.Item_Comment("_pd_spec_shape", 35, 43, "# options are 'cylinder' ")
            .Continuation(43, "# 'flat_sheet' or 'irregular'");
        L.Open35({"_pd_char_particle_morphology"})
            .Item_Comment("_pd_char_colour", 35, 43, "# use ICDD colour descriptions")
            .Blank();
        L("# The following three fields describe the preparation of the specimen.")(
            "# The cooling rate is in K/min.  The pressure at which the sample was ")(
            Fixed_Text("# prepared is in kPa.  The temperature of preparation is in K.", 70))
            .Blank();
        L.Open35({"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"});
        break;
    case CIF_Block::Absorption_Experimental:
        L.Blank()("# The next four fields are normally only needed for transmission experiments.").Blank();
        L.Open38({"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type",
                  "_exptl_absorpt_process_details", "_exptl_absorpt_correction_T_min",
                  "_exptl_absorpt_correction_T_max"});
        // The block ends with the heading of section 7, so whatever block is appended next appears
        // under that heading.
        L.Section("# 7. EXPERIMENTAL DATA").Text_Field({"_exptl_special_details"});
        break;
    case CIF_Block::Powder_Instrument:
        L.Blank()("# The following item is used to identify the equipment used to record ")(
            "# the powder pattern when the diffractogram was measured at a laboratory ")(
            "# other than the authors' home institution, e.g. when neutron or synchrotron")("# radiation is used.")
            .Blank();
        L.Text_Field({"_pd_instr_location"});
        L.Name_Comment("_pd_calibration_special_details", 43, "# description of the method used")
            .Continuation(43, "# to calibrate the instrument")("; ?")(";");
        break;
    case CIF_Block::Radiation_Detector:
        L.Blank().Open38({"_diffrn_ambient_temperature", "_diffrn_radiation_type", "_diffrn_radiation_wavelength",
                          "_diffrn_radiation_source", "_diffrn_source", "_diffrn_source_target",
                          "_diffrn_source_type"});
        L.Blank().Open38(
            {"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type", "_diffrn_measurement_method"});
        L.Item_Comment("_diffrn_detector_area_resol_mean", 38, 42, "# Not in version 2.0.1");
        L.Open38({"_diffrn_detector"});
        L.Item_Comment("_diffrn_detector_type", 38, 42, "# make or model of detector");
        break;
    case CIF_Block::Powder_Measurement:
        L.Item_Comment("_pd_meas_scan_method", 38, 42, "# options are 'step', 'cont',")
            .Continuation(42, "# 'tof', 'fixed' or")
            .Continuation(42, "# 'disp' (= dispersive)");
        L("_pd_meas_special_details")(";  ?")(";").Blank();
        L("#  The following four items give details of the measured (not processed)")(
            "#  powder pattern.  Angles are in degrees.")
            .Blank();
        L.Open35({"_pd_meas_number_of_points", "_pd_meas_2theta_range_min", "_pd_meas_2theta_range_max",
                  "_pd_meas_2theta_range_inc"})
            .Blank();
        L("# The following three items are used for time-of-flight measurements only.").Blank();
        L.Open35({"_pd_instr_dist_src/spec", "_pd_instr_dist_spec/detc", "_pd_meas_2theta_fixed"});
        break;
    case CIF_Block::Reflections_Standards:
        // "_diffrn_measured_fraction_theta_full" has 36 characters and leaves just one blank
        // before the "?" in column 38, so a longer name would not fit this layout.
        L.Blank().Open38({"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents",
                          "_diffrn_reflns_av_sigmaI/netI", "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max",
                          "_diffrn_reflns_theta_full", "_diffrn_measured_fraction_theta_max",
                          "_diffrn_measured_fraction_theta_full", "_diffrn_reflns_limit_h_min",
                          "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min", "_diffrn_reflns_limit_k_max",
                          "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
                          "_diffrn_reflns_reduction_process"});
        // "/" and "%" in data names are plain characters here: lines are joined as strings and do
        // not pass through a format string.
        L.Blank().Open38({"_diffrn_standards_number", "_diffrn_standards_interval_count",
                          "_diffrn_standards_interval_time", "_diffrn_standards_decay_%"});
        // Written by hand because its headings have no trailing blanks and no blank line follows
        // the row, unlike the output of Geometry_Loop.
        L("loop_")("    _diffrn_standard_refln_index_h")("    _diffrn_standard_refln_index_k")(
            "    _diffrn_standard_refln_index_l")("?   ?   ?");
        break;
    case CIF_Block::Refinement_Heading:
        L.Section("# 8. REFINEMENT DATA").Text_Field({"_refine_special_details"});
        break;
    case CIF_Block::Powder_Fitting:
        L.Blank()("# Use the next field to give any special details about the fitting of the")("# powder pattern.")
            .Blank()
            .Text_Field({"_pd_proc_ls_special_details"})
            .Blank();
        L("# The next three items are given as text.").Blank();
        L.Open35({"_pd_proc_ls_profile_function", "_pd_proc_ls_background_function"})
            .Text_Field({"_pd_proc_ls_pref_orient_corr"})
            .Blank();
        L.Open35({"_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_wR_factor", "_pd_proc_ls_prof_wR_expected"})
            .Blank();
        L("# The following four items apply to angular dispersive measurements.")(
            "# 2theta minimum, maximum and increment (in degrees) are for the ")(
            "# intensities used in the refinement.")
            .Blank();
        L.Open35({"_pd_proc_2theta_range_min", "_pd_proc_2theta_range_max", "_pd_proc_2theta_range_inc",
                  "_pd_proc_wavelength"})
            .Blank();
        // The comment starts in column 38, closer than elsewhere: "?" is in column 35 and two
        // blanks follow it.
        L.Item_Comment("_pd_block_diffractogram_id", 35, 38, "# The id used for the block containing")
            .Continuation(38, "# the powder pattern profile (section 11).")
            .Blank();
        L("# Give appropriate details in the next two text fields.").Blank();
        L.Open35({"_pd_proc_info_excluded_regions", "_pd_proc_info_data_reduction"});
        break;
    case CIF_Block::Reflection_Totals:
        L.Blank().Open38({"_reflns_number_total", "_reflns_number_gt", "_reflns_threshold_expression"});
        break;
    case CIF_Block::Refinement_Computing:
        L.Blank().Open38({"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
                          "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all", "_refine_ls_R_factor_gt",
                          "_refine_ls_wR_factor_all", "_refine_ls_wR_factor_ref", "_refine_ls_goodness_of_fit_all",
                          "_refine_ls_goodness_of_fit_ref", "_refine_ls_restrained_S_all",
                          "_refine_ls_restrained_S_obs", "_refine_ls_number_reflns", "_refine_ls_number_parameters",
                          "_refine_ls_number_restraints", "_refine_ls_number_constraints",
                          "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme",
                          "_refine_ls_weighting_details", "_refine_ls_shift/su_max", "_refine_ls_shift/su_mean",
                          "_refine_diff_density_max", "_refine_diff_density_min", "_refine_ls_extinction_method",
                          "_refine_ls_extinction_coef", "_refine_ls_abs_structure_details",
                          "_refine_ls_abs_structure_Flack", "_refine_ls_abs_structure_Rogers"});
        L.Blank()("# The following items are used to identify the programs used.").Blank();
        L.Open38({"_computing_data_collection", "_computing_cell_refinement", "_computing_data_reduction",
                  "_computing_structure_solution", "_computing_structure_refinement",
                  "_computing_molecular_graphics", "_computing_publication_material"});
        break;
    case CIF_Block::Geometry_Section:
        L.Blank()("# Note: if the displacement parameters were refined anisotropically")(
            "# the U matrices should be given as for single-crystal studies.");
        L.Section("# 10. MOLECULAR GEOMETRY").Open38({"_geom_special_details"}).Blank();
        // The order of the names is the order of the columns an author fills in. Indent and width
        // differ from loop to loop and belong to the fixed text, so the calls should not be
        // brought to one common pair of values.
        Geometry_Loop(L,
                      {"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_site_symmetry_1",
                       "_geom_bond_site_symmetry_2", "_geom_bond_distance", "_geom_bond_publ_flag"},
                      "    ", 34);
        Geometry_Loop(L,
                      {"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2",
                       "_geom_contact_distance", "_geom_contact_site_symmetry_1", "_geom_contact_site_symmetry_2",
                       "_geom_contact_publ_flag"},
                      "    ", 36);
        Geometry_Loop(L,
                      {"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2",
                       "_geom_angle_atom_site_label_3", "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_2",
                       "_geom_angle_site_symmetry_3", "_geom_angle", "_geom_angle_publ_flag"},
                      "", 30);
        Geometry_Loop(L,
                      {"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2",
                       "_geom_torsion_atom_site_label_3", "_geom_torsion_atom_site_label_4",
                       "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2",
                       "_geom_torsion_site_symmetry_3", "_geom_torsion_site_symmetry_4", "_geom_torsion",
                       "_geom_torsion_publ_flag"},
                      "", 32);
        Geometry_Loop(L,
                      {"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H", "_geom_hbond_atom_site_label_A",
                       "_geom_hbond_site_symmetry_D", "_geom_hbond_site_symmetry_H", "_geom_hbond_site_symmetry_A",
                       "_geom_hbond_distance_DH", "_geom_hbond_distance_HA", "_geom_hbond_distance_DA",
                       "_geom_hbond_angle_DHA", "_geom_hbond_publ_flag"},
                      "", 30);
        // The closing note marks the place for further structures, so this block belongs after the
        // other blocks of the current one. The preceding loop already ended with a blank line,
        // which is why a Rule comes first.
        L.Rule().Blank().Rule();
        L("# Additional structures (last six sections and associated data_? identifiers) ")(
            Fixed_Text("# may be added at this point.", 78))
            .Rule()
            .Blank();
        break;
    }
}

}  // namespace LTCX_Structure_Files::Detail
