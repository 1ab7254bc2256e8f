// The powder-pattern CIF of one pattern: the instrument template, the
// agreement factors, the profile points and the reflections. A second call
// for a file written earlier in the run adds its block at the end.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "exports/cif_lines.hpp"
#include "math/files.hpp"
#include "math/string_utilities.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "exports/export_writers.hpp"
#include "math/line_ends.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_agreement.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I_Wide;
using LTCX_Text::Trimmed;

namespace {

// Builds the powder-pattern CIF block of one pattern as a list of lines and writes it behind the
// blocks the file received earlier in the run. WRITE_POWDER_CIF first asks Earlier_Text for the
// text already there, and the answer decides both the block name and what is put in front at the
// end. The new block then grows in one Cif::Lines: heading, instrument template, agreement
// factors, profile points, reflections. Calls are linked through job.output.POWDER_CIF_NAMES, so
// the same Job_State must be passed to each call that adds to a file. Points and ranges are
// shifted by the pattern's zero before they are printed.
std::string P92(std::string_view s) { return Cif::Pad(s, 92); }

// Three helpers keep the layout: T pads a line to 92 characters, B gives a line of 92 blanks, and
// C starts a remark after 42 blanks. Lines that go through L directly would lose that fixed width.
void Instrument_Template(Cif::Lines& L) {
    auto T = [&](std::string_view s) { L(P92(s)); };
    auto B = [&] { L(std::string(92, ' ')); };
    auto C = [&](std::string_view s) { T(std::string(42, ' ') + std::string(s)); };
    T("#" + std::string(78, '='));
    T("# 9. INSTRUMENT CHARACTERIZATION");
    B();
    for (const char* s : {"_exptl_special_details", "; ?", ";"}) T(s);
    B();
    for (const char* s : {"# if regions of the data are excluded, the reason(s) are supplied here:",
                          "_pd_proc_info_excluded_regions", "; ?", ";"})
        T(s);
    B();
    for (const char* s : {"# The following item is used to identify the equipment used to record",
                          "# the powder pattern when the diffractogram was measured at a laboratory",
                          "# other than the authors' home institution, e.g. when neutron or synchrotron",
                          "# radiation is used."})
        T(s);
    B();
    for (const char* s : {"_pd_instr_location", "; ?", ";"}) T(s);
    // The name is padded to 42 so that its remark lines up with the continuation that C writes on
    // the next line.
    T(Cif::Pad("_pd_calibration_special_details", 42) + "# description of the method used");
    C("# to calibrate the instrument");
    T("; ?"), T(";"), B();
    for (const char* s : {"_diffrn_ambient_temperature    ?", "_diffrn_source                 ?",
                          "_diffrn_source_target          ?", "_diffrn_source_type            ?",
                          "_diffrn_measurement_device_type ?", "_diffrn_detector               ?",
                          "_diffrn_detector_type          ?  # make or model of detector"})
        T(s);
    B();
    T("_pd_meas_scan_method           ?  # options are 'step', 'cont',");
    T(std::string(34, ' ') + "# 'tof', 'fixed' or");
    T(std::string(34, ' ') + "# 'disp' (= dispersive)");
    for (const char* s : {"_pd_meas_special_details", ";  ?", ";"}) T(s);
    B();
    for (const char* s : {"# The following two items identify the program(s) used (if appropriate).",
                          "_computing_data_collection        ?", "_computing_data_reduction         ?"})
        T(s);
    B();
    for (const char* s : {"# Describe any processing performed on the data, prior to refinement.",
                          "# For example: a manual Lp correction or a precomputed absorption correction",
                          "_pd_proc_info_data_reduction      ?"})
        T(s);
    B();
    T("# The following item is used for angular dispersive measurements only."), B();
    T("_diffrn_radiation_monochromator   ?"), B();
    T("# The following items are used to define the size of the instrument.");
    T("# Not all distances are appropriate for all instrument types."), B();
    for (const char* s : {"_pd_instr_dist_src/mono           ?", "_pd_instr_dist_mono/spec          ?",
                          "_pd_instr_dist_src/spec           ?", "_pd_instr_dist_spec/anal          ?",
                          "_pd_instr_dist_anal/detc          ?", "_pd_instr_dist_spec/detc          ?"})
        T(s);
    B();
    T("# 10. Specimen size and mounting information"), B();
    T("# The next three fields give the specimen dimensions in mm.  The equatorial");
    T("# plane contains the incident and diffracted beam."), B();
    T("_pd_spec_size_axial               ?       # perpendicular to"), C("# equatorial plane"), B();
    T("_pd_spec_size_equat               ?       # parallel to"), C("# scattering vector"), C("# in transmission"), B();
    T("_pd_spec_size_thick               ?       # parallel to"), C("# scattering vector"), C("# in reflection"), B();
    T(Cif::Pad("_pd_spec_mounting", 42) + "# This field should be");
    C("# used to give details of the"), C("# container."), T("; ?"), T(";"), B();
    T("_pd_spec_mount_mode               ?       # options are 'reflection'"), C("# or 'transmission'"), B();
    T("_pd_spec_shape                    ?       # options are 'cylinder'"), C("# 'flat_sheet' or 'irregular'"), B();
}

// The text of the file so far when it was written earlier in this run.
std::string Earlier_Text(Job_State& job, const std::string& name) {
    auto& names = job.output.POWDER_CIF_NAMES;
    // The first request for a name records it and returns an empty text without looking at the
    // disk, so a file left by a previous run is replaced and not extended. Because the call
    // changes the list, it must be made once per block: a second call would take the name for one
    // already written.
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
        return {};
    }
    // Binary mode hands over the bytes as they are; the line ends are dealt with when the text is
    // split again. A file that cannot be opened yields an empty text, and the caller then treats
    // its block as the first.
    std::ifstream in(LTCX_Files::To_Path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

void WRITE_POWDER_CIF(Job_State& job, std::string_view file_name, int pattern) {
    // Patterns count from 1. A number out of range leaves before Earlier_Text can record the file
    // name.
    if (pattern < 1 || pattern > job.npatt) return;
    const int n = pattern;
    // The per-pattern arrays count from 0, so pattern 1 is entry 0; n itself stays in use for the
    // accessors that count from 1.
    const std::size_t nn = std::size_t(n - 1);
    const std::string name(Trimmed(file_name));
    const std::string earlier = Earlier_Text(job, name);
    const Pattern_Entry& pf = job.patt.pattern[nn];
    const float zero = job.globals.value[Pattern_Globals::Index(Global_Slot::Zero, n)];
    Cif::Lines L;
    const std::string rule47 = "#" + std::string(46, '=');
    L.Blank()(rule47)("# Powder diffraction pattern number " + Fmt_I_Wide(n, 3))(rule47).Blank();
    // The data file by its own name: the same file from any folder the job
    // was started in. A block code is one word, so a blank in the name
    // becomes '_'.
    std::string data = nn + 1 < job.shell.CODEFIL.size()
                           ? LTCX_Files::File_Name_Here(Trimmed(job.shell.CODEFIL[nn + 1]))
                           : "";
    // For a name of blanks the search returns npos and erase removes everything, so a blank name
    // and a missing one both arrive below as an empty string.
    data.erase(0, data.find_first_not_of(' '));
    std::string block = "profile";
    if (!data.empty()) {
        // Block_Name keeps just the first word, so "my data.dat" would shrink to "my"; with the
        // blank replaced it is passed on as "my_data.dat". The set is new and empty, hence no
        // number is appended there: telling blocks apart is left to the suffix below.
        std::string word = data;
        std::replace(word.begin(), word.end(), ' ', '_');
        std::set<std::string> none;
        block = Cif::Block_Name(word, n, none);
    }
    // A second block in one file gets the pattern number, so that block
    // names stay unique.
    if (!earlier.empty()) block += "_" + std::to_string(n);
    L("data_" + block).Blank();
    // The identifier keeps the blanks of the file name, since it is quoted; the '_' replacement
    // applies to the block name alone.
    L(data.empty() ? std::string("_pd_block_id      ?") : "_pd_block_id    " + Cif::Quoted(data));
    Instrument_Template(L);
    L(std::string(5, ' '));
    // Job 0 and 2 are written as x-rays, 1 and 3 of either sign as neutrons, 4 of either sign as
    // electrons. For another value no probe line appears.
    const int jb = pf.Job;
    if (jb == 0 || jb == 2) L("_diffrn_radiation_probe                x-rays ");
    if (jb == 1 || jb == 3 || jb == -1 || jb == -3) L("_diffrn_radiation_probe                neutrons ");
    if (jb == 4 || jb == -4) L("_diffrn_radiation_probe                electrons ");
    if (pf.Uni == 0) L(Cif::Pad("_diffrn_radiation_wavelength", 36) + Fmt_F_Wide(pf.Lambda1, 10, 4));
    // The agreement factors come from two tables: the observed R values from the profile agreement
    // row, the expected values and chi-squares from the setup agreement. Both are indexed by the
    // same pattern.
    const Profile_Agreement& r = job.profile_agreement.row[nn];
    const Pattern_Agreement& a = job.setup.agreement[nn];
    L(std::string(5, ' '))("#  The following profile R-factors are NOT CORRECTED for background");
    L("#  The sum is extended to all non-excluded points.")("#  These are the current CIF standard").Blank();
    L(Cif::Pad("_pd_proc_ls_prof_R_factor", 35) + Fmt_F_Wide(r.Rp, 12, 4));
    L(Cif::Pad("_pd_proc_ls_prof_wR_factor", 35) + Fmt_F_Wide(r.Rwp, 12, 4));
    L(Cif::Pad("_pd_proc_ls_prof_wR_expected", 35) + Fmt_F_Wide(a.A.Rexp, 12, 4)).Blank();
    L("#  The following profile R-factors are CORRECTED for background");
    L("#  The sum is extended to all non-excluded points.");
    L("#  These items are not in the current CIF standard, but are defined above").Blank();
    L(Cif::Pad("_pd_proc_ls_prof_cR_factor", 36) + Fmt_F_Wide(r.Rp_conv, 12, 4));
    L(Cif::Pad("_pd_proc_ls_prof_cwR_factor", 36) + Fmt_F_Wide(r.Rwp_conv, 12, 4));
    L(Cif::Pad("_pd_proc_ls_prof_cwR_expected", 36) + Fmt_F_Wide(a.A.Re_net, 12, 4)).Blank();
    L("#  The following items are not in the CIF standard, but are defined above").Blank();
    // The two chi-squares differ in the set of points behind them: A supplies the value for the
    // considered points, B the one for points with a Bragg contribution, as the report CIF defines
    // these items.
    L(Cif::Pad("_pd_proc_ls_prof_chi2", 32) + Fmt_F_Wide(a.A.Chi2, 12, 4));
    L(Cif::Pad("_pd_proc_ls_prof_echi2", 32) + Fmt_F_Wide(a.B.Chi2, 12, 4));
    L("  ")(Cif::Pad("_pd_proc_ls_background_function", 34))(Cif::Pad(";   Korvel Background function number  ", 79));
    L(";").Blank()("_exptl_absorpt_process_details");
    L(Cif::Pad(";   Korvel Absorption/surface roughness correction    ", 79))(" No correction is applied ?.")(";");
    L.Blank()("_pd_proc_ls_profile_function")(";")(";")("_pd_proc_ls_peak_cutoff 0.00500");
    L("_pd_calc_method  \"   Rietveld Refinement\" ").Blank()(Cif::Pad("#---- raw/calc data loop -----", 33));

    // The abscissa of the points: 2theta, d spacing or energy, each with its
    // range items.
    const int npts = std::min(job.setup.pattern[nn].NPTS, int(job.work.point.TXV.extent[0]));
    // npts was limited to the first extent of TXV, so a point count larger than the work arrays
    // cannot carry the loops below past their end.
    const auto& P = job.work.point;
    const float dtt1 = job.globals.value[Pattern_Globals::Index(Global_Slot::Dtt1, n)];
    const float ztof = job.irf.pattern[nn].Zero_i;
    auto abscissa = [&](float x) {
        // For time of flight both zeros are taken off before dividing by dtt1: x = 15010, zero =
        // 8, ztof = 2 and dtt1 = 7500 give 15000 / 7500 = 2.0 A. A dtt1 of zero gives 0 and avoids
        // the division.
        if (pf.Uni == 1) return dtt1 != 0.0f ? (x - zero - ztof) / dtt1 : 0.0f;
        // The factor 1000 turns keV into the eV that the range remark announces: x = 8.05 with
        // zero = 0.05 is printed as 8000.
        if (pf.Uni == 2) return (x - zero) * 1000.0f;
        return x - zero;
    };
    auto f14 = [](float v) { return Fmt_F_Wide(v, 14, 6); };
    // The measured range is written as given and the processed one with the zero removed: Thmin =
    // 10 and zero = 0.05 give 10 and 9.95. A shift leaves the step unchanged, so it is the same in
    // both sets.
    if (pf.Uni == 0) {
        L("_pd_meas_2theta_range_min " + f14(pf.Thmin))("_pd_meas_2theta_range_max " + f14(pf.Thmax));
        L("_pd_meas_2theta_range_inc " + f14(pf.Step))("_pd_proc_2theta_range_min " + f14(pf.Thmin - zero));
        L("_pd_proc_2theta_range_max " + f14(pf.Thmax - zero))("_pd_proc_2theta_range_inc " + f14(pf.Step));
    } else {
        const char* item = pf.Uni == 1 ? "_pd_proc_d_spacing" : "_pd_proc_energy_incident";
        float lo = 0.0f, hi = 0.0f;
        // The first point sets both limits, so the starting zeros cannot pass for a minimum or
        // maximum; they remain only when there are no points.
        bool any = false;
        for (int i = 0; i < npts; ++i) {
            const float v = abscissa(P.TXV(std::size_t(i), nn));
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
        L("# The points' " + std::string(pf.Uni == 1 ? "d spacings (A)" : "energies (eV)") + " lie between " +
          Fmt_F_Wide(lo, 14, 4) + " and " + Fmt_F_Wide(hi, 14, 4) + " (column " + item + ")");
    }
    std::vector<std::string> rows;
    for (int i = 1; i <= npts; ++i) {
        const std::size_t ii = std::size_t(i - 1);
        const float x = P.TXV(ii, nn);
        // Exclusion is tested on the raw abscissa, before the zero correction. The row number i is
        // the point's place in the full pattern, so a left-out point 5 shows as a jump from 4 to
        // 6.
        if (pf.Excluded(x)) continue;
        const float var = P.VAR(ii, nn);
        // A variance that is not positive is passed on as sigma 0, which keeps the square root
        // defined. Energies get a field of 15 instead of 10 because values in eV need more digits.
        std::string row = Fmt_I_Wide(i, 6) + " " + Fmt_F_Wide(abscissa(x), pf.Uni == 2 ? 15 : 10, 4) + " " +
                          Cif::Su(P.Y(ii, nn), var > 0.0f ? std::sqrt(var) : 0.0f) + " " + Fmt_F_Wide(P.YC(ii, nn), 18, 4) +
                          " " + Fmt_F_Wide(P.BK(ii, nn), 18, 4);
        rows.push_back(row);
    }
    // The item name has to follow the same Uni cases as the abscissa lambda, or the column would
    // be labelled with the wrong quantity.
    const char* abscissa_item = pf.Uni == 1   ? "_pd_proc_d_spacing"
                                : pf.Uni == 2 ? "_pd_proc_energy_incident"
                                              : "_pd_proc_2theta_corrected";
    L.Blank();
    L.Loop({"_pd_proc_point_id", abscissa_item, "_pd_proc_intensity_total", "_pd_calc_intensity_total",
            "_pd_proc_intensity_bkg_calc"},
           rows);
    // The count is that of the rows written, so excluded points are not in it. It is printed even
    // when there are no rows and the loop is left out.
    L("_pd_proc_number_of_points" + Fmt_I_Wide(int(rows.size()), 7));

    // The reflections of the first wavelength within the refined range.
    int nref = 0;
    // The reflections of the phases share one list per pattern, so its length is the sum over the
    // phase slots, then limited to the size of the array.
    for (int ph = 1; ph <= NPHT; ++ph) nref += job.data.NREF(ph, n);
    const auto& R = job.work.refl;
    nref = std::clamp(nref, 0, int(R.IREFS.extent[0]));
    std::vector<std::string> refl;
    for (int k = 0; k < nref; ++k) {
        const std::size_t rr = std::size_t(k);
        const std::int64_t code = R.IREFS(rr, nn);
        // The sign of the packed code extends the phase number: with id.phase = 2, a non-negative
        // code means phase 2 and a negative one phase 10. The result is checked against NPHT
        // before it is used as an index.
        const Reflection_Identity id = Unpack_IREFS(code);
        if (id.code != 1) continue;
        const int ph = code >= 0 ? id.phase : 8 + id.phase;
        if (ph < 1 || ph > NPHT) continue;
        const float pos = R.REFS(rr, 1, nn);
        if (pf.Excluded(pos) || pos < pf.Thmin - zero || pos > pf.Thmax - zero) continue;
        std::string row;
        const auto& kv = job.crystal.phase[std::size_t(ph - 1)].Kvec;
        const int ivk = R.IHKL(rr, nn);
        // The propagation vector number counts from 1, and 0 or less means none. With a vector the
        // indices are fractional: (1 0 1) plus k = (0.5, 0, 0) is written 1.50 0.00 1.00. The size
        // check covers a number beyond the stored vectors.
        if (job.phase.phase[std::size_t(ph - 1)].Nvk != 0 && ivk > 0 && std::size_t(ivk) <= kv.size()) {
            const auto& k3 = kv[std::size_t(ivk - 1)];
            row = Fmt_F_Wide(float(id.h) + k3[0], 7, 2) + Fmt_F_Wide(float(id.k) + k3[1], 7, 2) + Fmt_F_Wide(float(id.l) + k3[2], 7, 2);
        } else {
            row = Fmt_I_Wide(id.h, 4) + Fmt_I_Wide(id.k, 4) + Fmt_I_Wide(id.l, 4);
        }
        row += Fmt_I_Wide(R.MLT(rr, nn), 3) + Fmt_I_Wide(ph, 3) + "  o  ";
        // A value that is negative, not finite, or from a pattern with Ioc = 0 becomes "?" after
        // 13 blanks, the same 14 characters as a printed number, so the columns stay aligned.
        const float fobs = R.FOBS(rr, nn);
        // The listing stores the measured F2 only for the reflections it shows.
        if (pf.Ioc != 0 && std::isfinite(fobs) && fobs >= 0.0f)
            row += Fmt_F_Wide(fobs, 14, 4);
        else
            row += Cif::Pad("", 13) + "?";
        // 57.29578 is 180/pi: the phase is held in radians and written in degrees.
        row += Fmt_F_Wide(R.FF(rr, nn), 14, 4) + Fmt_F_Wide(R.FHASEN(rr, nn) * 57.29578f, 8, 2);
        float d = R.REFS(rr, 3, nn);
        // For Uni 0 the stored quantity is used as sin^2(theta) in Bragg's law: a wavelength of
        // 1.54 and 0.0625 give 1.54 / (2 * 0.25) = 3.08. For other units the value is printed as
        // stored.
        if (pf.Uni == 0) d = d > 0.0f ? pf.Lambda1 / (2.0f * std::sqrt(d)) : 0.0f;
        row += " " + Fmt_F_Wide(d, 10, 5);
        refl.push_back(row);
    }
    std::vector<std::string> items;
    for (const char* i : {"_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_mult", "_pd_refln_phase_id",
                          "_refln_observed_status", "_refln_F_squared_meas", "_refln_F_squared_calc",
                          "_refln_phase_calc", "_refln_d_spacing"})
        items.push_back(Cif::Pad(std::string(6, ' ') + i, 31));
    // The loop head is padded to 31 characters like the item names.
    L.Blank().Loop(items, refl, Cif::Pad("loop_", 31));
    L.Blank();
    Cif::Character_Set_Lines(L);
    // The earlier blocks of the file come first, unchanged.
    std::vector<std::string> all;
    // The old text is split into lines because the writer takes a list, and the whole file is
    // written anew with the new block last. An empty text adds no lines.
    std::istringstream in(earlier);
    for (std::string line; LTCX_Lines::Get_Line(in, line);) all.push_back(line);
    all.insert(all.end(), L.All().begin(), L.All().end());
    Write_Run_Output(job, name, all);
}

}  // namespace Korvel
