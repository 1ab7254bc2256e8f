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

namespace Spectrel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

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

}  // namespace

std::string Data_Base_Name(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t sep = path.find_last_of("/\\");
    return dot == std::string::npos || (sep != std::string::npos && dot < sep) ? path : path.substr(0, dot);
}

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
    {
        LTCX_Files::Output_File out(LTCX_Files::To_Path(base + "_PF.new"));
        if (!Opened(s, out)) return false;
        std::ostream& o = out.Stream();
        o << " => TITLE: " << data << '\n'
          << "! Ang_init   Ang_fin  Nbac Npeak  Ncyc  Inte  Inst  Jobt  Cont Weight Corr Constr  Percent   IRF\n"
          << Fmt_F(m.Ang_init, 10, 4) << Fmt_F(m.Ang_fin, 10, 4);
        for (int n : {nb, npeak, m.Ncyc, m.Inte, inst, m.Jobt, m.Cont, m.Weight, m.Corr}) o << Fmt_I(n, 6);
        o << ' ' << Fmt_I(m.cond.constr ? 1 : 0, 6) << "   " << Fmt_I(std::lround(m.Percent), 6)
          << Fmt_I(s.fitter.create_irf_file ? 1 : 0, 6) << '\n'
          << Fmt_F(m.lambda1, 12, 6) << Fmt_F(m.lambda2, 12, 6) << "  <=  Lambda1 & Lambda2\n"
          << "!  Global Profile Parameters:\n";
        static const char* const labels[Cw_Globals] = {
            " <= Kalph2/Kalph1 ratio      &  Flag ", " <= Asymmetry parameter(S_L) &    \"  ",
            " <= Asymmetry parameter(D_L) &    \"  ", " <= Parameter  U             &    \"  ",
            " <= Parameter  V             &    \"  ", " <= Parameter  W             &    \"  ",
            " <= Parameter  Z             &    \"  ", " <= Parameter Eta0           &    \"  ",
            " <= Parameter  X             &    \"  "};
        for (int k = 0; k < Cw_Globals; ++k)
            o << Fmt_F(v.pv[std::size_t(k)], 16, 6) << "    " << Fmt_I(v.code[std::size_t(k)], 2) << "     " << labels[k]
              << '\n';
        o << "!  Background Parameters:\n!    2Theta/TOF/Energy   Background    Flag\n";
        for (int i = 0; i < nb; ++i)
            o << Fmt_F(m.bg_pos[std::size_t(i)], 14, 4) << Fmt_F(v.pv[std::size_t(Cw_Globals + i)], 14, 4)
              << Fmt_I(v.code[std::size_t(Cw_Globals + i)], 6) << '\n';
        o << "!  Reflection Parameters:\n"
          << "!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags \n";
        for (int k = 0; k < npeak; ++k) {
            const std::size_t j = std::size_t(Cw_Globals + nb + 4 * k);
            o << Fmt_F(v.pv[j], 14, 6) << Fmt_F(v.pv[j + 1], 14, 2) << Fmt_F(v.pv[j + 2], 14, 6)
              << Fmt_F(v.pv[j + 3], 14, 6);
            for (std::size_t q = 0; q < 4; ++q) o << Fmt_I(v.code[j + q], 3);
            o << '\n';
        }
        o << "!  Chi2 = " << Fmt_G(chi2, 14, 6) << '\n';
        if (!Commit(s, out)) return false;
    }
    // The profile: the data file's base, or spx in the working folder.
    const std::string qtf = data.find('.') == std::string::npos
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
      << " => Lambda(1&2)   : " << Fmt_F(m.lambda1, 9, 5) << Fmt_F(m.lambda2, 9, 5) << '\n'
      << " => Numb.of.points: " << Fmt_I(long(npts), 9) << '\n'
      << " => Numb.of.peaks : " << Fmt_I(npeak, 9) << '\n'
      << "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta\n";
    auto peak = [&](std::size_t i) {
        const std::size_t j = std::size_t(Cw_Globals + nb + 4 * int(i));
        const Cw_Component& c = m.peaks[i].c1;
        o << Fmt_F(v.pv[j], 10, 4) << Fmt_F(posr, 10, 2) << ' ' << Fmt_F(v.pv[j + 1], 10, 2) << Fmt_F(c.fwhm, 8, 4)
          << Fmt_F(c.eta, 8, 4);
    };
    for (std::size_t i = 0; i < npts; ++i) {
        o << Fmt_F(x[i], 10, 4) << Fmt_F(yobs[i], 10, 2) << Fmt_F(ycalc[i], 10, 2)
          << Fmt_F(yobs[i] - ycalc[i] + offset, 10, 2) << Fmt_F(backa_cwl(m, x[i]), 10, 2);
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
        std::ostream& o = out.Stream();
        o << "TITLE: " << data << '\n'
          << "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent \n"
          << Fmt_F(m.TOF_init, 15, 4) << Fmt_F(m.TOF_fin, 15, 4);
        // The job's own kind and constraint flag, as the reader takes them back.
        for (long n : {long(nb), long(npeak), long(m.Ncyc), long(inst), long(m.Jobt), long(m.Cont), long(m.Weight),
                       long(m.Corr), long(m.cond.constr ? 1 : 0), std::lround(m.Percent)})
            o << Fmt_I(n, 6);
        o << '\n' << Fmt_F(m.Dtt1, 14, 6) << "  <=  d to T.O.F. coefficient\n" << "!  Global Profile Parameters:\n";
        static const char* const labels[Tof_Globals] = {
            " <= Global-Alpha &  Flag  ", " <= Global-Beta  &   ''   ", " <= Sig-2        &   ''   ",
            " <= Sig-1        &   ''   ", " <= Sig-0        &   ''   ", " <= Global-Eta   &   ''   "};
        for (int k = 0; k < Tof_Globals; ++k)
            o << Fmt_F(v.pv[std::size_t(k)], 14, 4) << "    " << Fmt_I(v.code[std::size_t(k)], 2) << "     " << labels[k]
              << '\n';
        o << "!  Background Parameters:\n!       TOF        Background   Flag \n";
        for (int i = 0; i < nb; ++i)
            o << Fmt_F(m.bg_pos[std::size_t(i)], 14, 4) << Fmt_F(v.pv[std::size_t(Tof_Globals + i)], 14, 4)
              << Fmt_I(v.code[std::size_t(Tof_Globals + i)], 6) << '\n';
        o << "!  Reflection Parameters:\n"
          << "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta     Shift-Eta   Flags\n";
        for (int k = 0; k < npeak; ++k) {
            const std::size_t j = std::size_t(Tof_Globals + nb + 6 * k);
            for (std::size_t q = 0; q < 6; ++q) o << Fmt_F(v.pv[j + q], 14, 4);
            o << "  ";
            for (std::size_t q = 0; q < 6; ++q) o << Fmt_I(v.code[j + q], 2);
            o << '\n';
        }
        if (!Commit(s, out)) return false;
    }
    const std::size_t npts = std::min({x.size(), yobs.size(), ycalc.size()});
    float lo = 0, hi = 0;
    Extremes(yobs.first(npts), lo, hi);
    const int dec = hi < 100.0f ? 4 : hi < 1000.0f ? 3 : hi < 10000.0f ? 2 : hi < 100000.0f ? 1 : 0;
    const float range = hi - lo, offset = lo - 0.2f * range;
    const long posr = std::lround(lo - 0.1f * range);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(base + "_TOF.prf"));
    if (!Opened(s, out)) return false;
    std::ostream& o = out.Stream();
    o << "TITLE: " << data << '\n'
      << Fmt_I(1, 3) << Fmt_I(long(npts), 7) << Fmt_F(1.0, 12, 5) << Fmt_F(1.0, 12, 5) << Fmt_F(0.0, 12, 5)
      << Fmt_F(m.Dtt1, 12, 5) << Fmt_F(0.0, 12, 5) << Fmt_I(1, 5) << '\n'
      << Fmt_I(npeak, 5) << Fmt_I(0, 5) << Fmt_I(0, 5) << '\n'
      << " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n";
    for (std::size_t i = 0; i < npts; ++i) {
        o << Fmt_F(x[i], 12, 4) << '\t' << Fmt_F(yobs[i], 8, dec) << '\t' << Fmt_F(ycalc[i], 8, dec) << '\t'
          << Fmt_F(yobs[i] - ycalc[i] + offset, 8, dec) << '\t' << Fmt_F(backa_tof(m, x[i]), 8, dec);
        if (i < std::size_t(npeak))
            o << '\t' << Fmt_F(v.pv[std::size_t(Tof_Globals + nb + 6 * int(i))], 12, 4) << '\t' << Fmt_I(posr, 8)
              << "\t(" << Fmt_I(0, 3) << Fmt_I(0, 3) << Fmt_I(0, 3) << ")\t" << Fmt_I(0, 3);
        o << '\n';
    }
    return Commit(s, out);
}

}  // namespace Spectrel
