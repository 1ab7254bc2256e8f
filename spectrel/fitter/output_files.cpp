// The files a fit leaves: the refined fitting input file (_PF.new) of both
// kinds, the calculated and observed profile of a constant-wavelength fit
// (_PF.QTF, read back as format 100) and of a time-of-flight fit (_TOF.prf,
// tab-separated as the profile reader takes it). Every file is written
// whole through a temporary file; a failure is reported with the file's name
// and leaves the old file in place.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/fitter/quenta_files.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Fit;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_String_Utilities::Fixed_Field_Text;

namespace {

const char* const Caption = "Spectrel message: ";

std::string Trimmed(std::string_view t) { return std::string(LTCX_Text::Stripped(t)); }

bool Commit(Session& s, LTCX_Files::Output_File& out) {
    if (out.Commit()) return true;
    Box(s, "! Error writing the " + out.Target().string() + " file: " + out.Error() + " !", Caption);
    return false;
}

bool Opened(Session& s, LTCX_Files::Output_File& out) {
    if (out) return true;
    Box(s, "! Error creating the " + out.Target().string() + " file: " + out.Error() + " !", Caption);
    return false;
}

void Extremes(std::span<const float> y, float& lo, float& hi) {
    lo = 1.0e9f, hi = -1.0e9f;
    for (float v : y) lo = std::min(lo, v), hi = std::max(hi, v);
}

// The model's parameter vector (values and codes) as the job of a
// fitting input file: globals, background points and peaks.
template <int Globals, int Per_Peak, class Model, class Job>
void Vector_To_Job(const Model& m, Job& j) {
    const auto& v = m.vs;
    for (int k = 0; k < Globals; ++k) j.global[k] = {v.pv[std::size_t(k)], v.code[std::size_t(k)]};
    for (int i = 0; i < m.nb_bg; ++i) {
        j.bg_pos.push_back(m.bg_pos[std::size_t(i)]);
        j.bg.push_back({v.pv[std::size_t(Globals + i)], v.code[std::size_t(Globals + i)]});
    }
    j.peaks.resize(std::size_t(m.nb_peaks));
    for (int k = 0; k < m.nb_peaks; ++k)
        for (std::size_t q = 0; q < Per_Peak; ++q) {
            const std::size_t e = std::size_t(Globals + m.nb_bg + Per_Peak * k) + q;
            j.peaks[std::size_t(k)].p[q] = {v.pv[e], v.code[e]};
        }
}

// A fit resumed from the refined file it is about to replace that ends
// above the chi-square the file states keeps the file, and says so.
bool Worse_Than_Its_Start(Session& s, const std::filesystem::path& target, float chi2) {
    const std::filesystem::path& source = Quenta_Jobs_Of(s).source;
    std::error_code ec;
    if (!s.st.fit_from_file || source.empty() || !std::filesystem::equivalent(source, target, ec)) return false;
    const std::optional<double> before = Pik_Chi2(target);
    if (!before || !(double(chi2) > *before * (1.0 + 1.0e-5))) return false;
    Box(s, " The fit ends at Chi2 = " + Trimmed(LTCX_Format::Fmt_G(chi2, 14, 6)) + ", above the Chi2 = " +
               Trimmed(LTCX_Format::Fmt_G(*before, 14, 6)) + " of " + target.string() +
               " it started from: that file is kept as it was ",
        "Spectrel message: ");
    return true;
}

}  // namespace

std::string Data_Base_Name(const std::string& path) { return LTCX_String_Utilities::Without_Extension(path); }

std::string Fit_Base_Name(const Session& s, const std::string& stored) {
    return stored.empty() ? Data_Base_Name(Trimmed(s.st.file_name)) : stored;
}

bool cwl_output_files(Session& s, std::span<const float> x, std::span<const float> yobs, std::span<const float> ycalc,
                      int inst, float chi2) {
    Spectrel_Params& st = s.st;
    const Cw_Diffraction_Pv& m = s.fitter.cw;
    const LTCX_Optimization_LSQ::LSQ_State_Vector& v = m.vs;
    const std::string data = Trimmed(st.file_name);
    const std::string base = Fit_Base_Name(s, m.base_name);
    const int nb = m.nb_bg, npeak = m.nb_peaks;
    if (!Worse_Than_Its_Start(s, LTCX_Files::To_Path(base + "_PF.new"), chi2)) {
        LTCX_Files::Output_File out(LTCX_Files::To_Path(base + "_PF.new"));
        if (!Opened(s, out)) return false;
        Cw_Pik_Job j;
        j.title = " => TITLE: " + data;
        j.ang_init = m.Ang_init, j.ang_fin = m.Ang_fin;
        j.ncyc = m.Ncyc, j.inte = m.Inte, j.inst = inst, j.jobt = m.Jobt, j.weight = m.Weight, j.corr = m.Corr;
        j.constr = m.cond.constr ? 1 : 0, j.percent = m.Percent, j.irf = s.fitter.create_irf_file ? 1 : 0;
        j.lambda1 = m.lambda1, j.lambda2 = m.lambda2;
        Vector_To_Job<Cw_Globals, 4>(m, j);
        Write_Cw_Pik_Job(out.Stream(), j, m.Cont, chi2);
        if (!Commit(s, out)) return false;
    }
    // The profile: the data file's base, or spx in the working folder.
    const std::string qtf = LTCX_String_Utilities::File_Extension(data).empty()
                                ? (LTCX_Files::To_Path(st.working_directory) / "spx_PF.QTF").string()
                                : Data_Base_Name(data) + "_PF.QTF";
    const std::size_t npts = std::min({x.size(), yobs.size(), ycalc.size()});
    float lo = 0, hi = 0;
    Extremes(yobs.first(npts), lo, hi);
    const float range = hi - lo, offset = lo - 0.2f * range, posr = lo - 0.1f * range;
    LTCX_Files::Output_File out(LTCX_Files::To_Path(qtf));
    if (!Opened(s, out)) return false;
    std::ostream& o = out.Stream();
    if (st.fit_from_file)
        o << (m.title.find("=> TITLE:") != std::string::npos ? m.title : " => TITLE: " + m.title) << '\n';
    else
        o << " => TITLE: " << Trimmed(st.main_title) << '\n';
    o << " => Data file name: " << data << '\n'
      << " => Instrm        : " << Fmt_I(st.format_number, 4) << '\n'
      << " => Lambda(1&2)   : " << LTCX_Format::Fmt_F_Wide(m.lambda1, 9, 5) << LTCX_Format::Fmt_F_Wide(m.lambda2, 9, 5)
      << '\n'
      << " => Numb.of.points: " << Fmt_I(long(npts), 9) << '\n'
      << " => Numb.of.peaks : " << Fmt_I(npeak, 9) << '\n'
      << "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta\n";
    // Read by its columns: a value beyond its field keeps the width (fewer
    // decimals, or the exponent form), a small one its figures.
    const auto field = [](double value, int w, int d) { return Fixed_Field_Text(value, w, d, 5); };
    auto peak = [&](std::size_t i) {
        const std::size_t j = std::size_t(Cw_Globals + nb + 4 * int(i));
        const Cw_Component& c = m.peaks[i].c1;
        o << field(v.pv[j], 10, 4) << field(posr, 10, 2) << ' ' << field(v.pv[j + 1], 10, 2) << field(c.fwhm, 8, 4)
          << field(c.eta, 8, 4);
    };
    for (std::size_t i = 0; i < npts; ++i) {
        o << field(x[i], 10, 4) << field(yobs[i], 10, 2) << field(ycalc[i], 10, 2)
          << field(yobs[i] - ycalc[i] + offset, 10, 2) << field(backa_cwl(m, x[i]), 10, 2);
        // One peak rides on each point record.
        if (i < std::size_t(npeak)) peak(i);
        o << '\n';
    }
    // Peaks beyond the points follow in records of their own, the point
    // columns blank, so the whole list is kept.
    for (std::size_t i = npts; i < std::size_t(std::max(npeak, 0)); ++i) {
        o << std::string(50, ' ');
        peak(i);
        o << '\n';
    }
    return Commit(s, out);
}

bool tof_output_files(Session& s, std::span<const float> x, std::span<const float> yobs,
                      std::span<const float> ycalc) {
    Spectrel_Params& st = s.st;
    const Tof_Diffraction& m = s.fitter.tof;
    const LTCX_Optimization_LSQ::LSQ_State_Vector& v = m.vs;
    const std::string data = Trimmed(st.file_name);
    const std::string base = Fit_Base_Name(s, m.base_name);
    const int nb = m.nb_bg, npeak = m.nb_peaks;
    const int cur = st.current_pattern;
    const int inst = cur >= 1 && cur <= int(st.KV_format.size()) ? st.KV_format[std::size_t(cur - 1)] : m.Inst;
    {
        LTCX_Files::Output_File out(LTCX_Files::To_Path(base + "_PF.new"));
        if (!Opened(s, out)) return false;
        Tof_Pik_Job j;
        j.title = "TITLE: " + data;
        j.tof_init = m.TOF_init, j.tof_fin = m.TOF_fin;
        // The job's own kind and constraint flag, as the reader takes them back.
        j.ncyc = m.Ncyc, j.inst = inst, j.jobt = m.Jobt, j.weight = m.Weight, j.corr = m.Corr;
        j.constr = m.cond.constr ? 1 : 0, j.percent = m.Percent, j.dtt1 = m.Dtt1;
        Vector_To_Job<Tof_Globals, 6>(m, j);
        Write_Tof_Pik_Job(out.Stream(), j, m.Cont);
        if (!Commit(s, out)) return false;
    }
    const std::size_t npts = std::min({x.size(), yobs.size(), ycalc.size()});
    float lo = 0, hi = 0;
    Extremes(yobs.first(npts), lo, hi);
    const int dec = hi < 100.0f ? 4 : hi < 1000.0f ? 3 : hi < 10000.0f ? 2 : hi < 100000.0f ? 1 : 0;
    const float range = hi - lo, offset = lo - 0.2f * range;
    const double posr = double(lo) - 0.1 * double(range);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(base + "_TOF.prf"));
    if (!Opened(s, out)) return false;
    std::ostream& o = out.Stream();
    o << "TITLE: " << data << '\n'
      << Fmt_I(1, 3) << Fmt_I(long(npts), 7) << Fmt_F(1.0, 12, 5) << Fmt_F(1.0, 12, 5) << Fmt_F(0.0, 12, 5)
      << LTCX_Format::Fmt_F_Wide(m.Dtt1, 12, 5) << Fmt_F(0.0, 12, 5) << Fmt_I(1, 5) << '\n'
      << Fmt_I(npeak, 5) << Fmt_I(0, 5) << Fmt_I(0, 5) << '\n'
      << " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n";
    for (std::size_t i = 0; i < npts; ++i) {
        // Read by position: a value beyond its field keeps the width.
        o << Fmt_F_Fit(x[i], 12, 4) << '\t' << Fmt_F_Fit(yobs[i], 8, dec) << '\t' << Fmt_F_Fit(ycalc[i], 8, dec)
          << '\t' << Fmt_F_Fit(yobs[i] - ycalc[i] + offset, 8, dec) << '\t' << Fmt_F_Fit(backa_tof(m, x[i]), 8, dec);
        if (i < std::size_t(npeak))
            o << '\t' << Fmt_F_Fit(v.pv[std::size_t(Tof_Globals + nb + 6 * int(i))], 12, 4) << '\t'
              << LTCX_Format::Fmt_Count(posr, 8)
              << "\t(" << Fmt_I(0, 3) << Fmt_I(0, 3) << Fmt_I(0, 3) << ")\t" << Fmt_I(0, 3);
        o << '\n';
    }
    return Commit(s, out);
}

}  // namespace Spectrel
