// Reading the integrated intensities of one phase of a pattern.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <istream>
#include <string>

#include "crystal/reflections.hpp"
#include "math/data_lines.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "math/string_numbers.hpp"
#include "single_crystal/int_data.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_agreement.hpp"
#include "state/profile_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "math/ascii.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Math::Mat3;
using LTCX_Math::Vec3;
using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;

float LP_ABS(float sin2_theta, float muR, bool polarised, float pol_const, float cthm) {
    const float t = sin2_theta;
    const float transmission = std::exp(-(1.7133f - 0.0368f * t) * muR + (0.0927f + 0.375f * t) * muR * muR);
    const float cos_theta = std::sqrt(std::max(0.0f, 1.0f - t));
    float l = transmission / (2.0f * t * cos_theta);
    if (polarised) {
        const float cos2_2theta = (1.0f - 2.0f * t) * (1.0f - 2.0f * t);
        l *= pol_const > 0.0f ? 1.0f - pol_const + pol_const * cos2_2theta : 1.0f + cthm * cos2_2theta;
    }
    return l;
}

namespace {

// The file's format with n more real fields: before a closing character
// field ("...,a)" of a label at the end of each line), which would take the
// rest of the line and leave the added fields nothing to read; else at the end.
std::string Format_With_Reals(const std::string& format, int n) {
    const std::string added = std::to_string(n) + "f8.0";
    const std::size_t close = format.find_last_of(')');
    if (close == std::string::npos) return format;
    const std::size_t comma = format.find_last_of(",(", close);
    if (comma != std::string::npos) {
        std::string last = format.substr(comma + 1, close - comma - 1);
        last.erase(std::remove(last.begin(), last.end(), ' '), last.end());
        std::size_t k = 0;
        while (k < last.size() && LTCX_Ascii::Is_Digit(last[k])) ++k;
        const bool character = k < last.size() && (last[k] == 'a' || last[k] == 'A') &&
                               std::all_of(last.begin() + std::ptrdiff_t(k) + 1, last.end(),
                                           [](char c) { return LTCX_Ascii::Is_Digit(c); });
        if (character && format[comma] == ',') return format.substr(0, comma + 1) + added + format.substr(comma);
    }
    return format.substr(0, close) + "," + added + format.substr(close);
}

constexpr int Int_Channel = 15;
// The largest magnitude of an intensity, its sigma or a correction of a
// record: F² comes in any unit (a SHELX field holds up to 99,999,999.99,
// absolute cross-sections are tiny), and only a value whose square has no
// single-precision value is no measurement.
constexpr float Max_Int_Value = LTCX_Narrow::Squarable_Single;
const char* const Ext_Names[5] = {"No correction            ", "Shelx-like Isotropic     ", "Becker-Coppens Gaussian  ",
                                  "Becker-Coppens Lorentzian", "Shelx-like Anisotropic   "};

// The lines of the open intensity file with their numbers, for messages.
struct Lines {
    std::istream& in;
    std::string file;
    int number = 0;
    bool unended = false;  // the line read is the last of a file that ends without a line end
    bool Next(std::string& line) {
        if (!LTCX_Lines::Get_Line(in, line)) return false;
        unended = in.eof();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++number;
        return true;
    }
    // The next line that is not blank and does not begin with "!" or "#".
    bool Next_Data(std::string& line) {
        while (Next(line)) {
            const std::string_view s = Stripped(line);
            if (!s.empty() && s[0] != '!' && s[0] != '#') return true;
        }
        return false;
    }
    std::string Where() const { return " (" + file + ", line " + std::to_string(number) + ")"; }
};

// The numbers at the start of a line (a word that is not one ends them).
int Numbers(std::string_view line, float* v, int* iv, int room) {
    std::vector<float> fv(std::size_t(room) + 1);
    std::vector<int> ivv(std::size_t(room) + 1);
    int n = 0;
    LTCX_String_Utilities::GetNum(line, fv, ivv, n);
    n = std::min(n, room);
    for (int k = 0; k < n; ++k) v[k] = fv[std::size_t(k)], iv[k] = ivv[std::size_t(k)];
    return n;
}

// Real descriptors of a record format, each with its repeat count.
int Real_Fields(std::string_view format) {
    int count = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != 'f' && format[i] != 'F') continue;
        std::size_t j = i;
        while (j > 0 && LTCX_Ascii::Is_Digit(format[j - 1])) --j;
        const bool after_comma = j > 0 && (format[j - 1] == ',' || format[j - 1] == '(');
        // A repeat count is held at a bound far beyond any record (the
        // formatted reader refuses such a format); digits past an int's
        // range threw here.
        constexpr int Bound = 1000000;
        int repeat = 1;
        if (after_comma && j < i) {
            repeat = 0;
            for (std::size_t k = j; k < i; ++k) repeat = std::min(Bound, repeat * 10 + (format[k] - '0'));
        }
        count = std::min(Bound, count + repeat);
    }
    return count;
}

bool Is_Magnetic_Group_Phase(int jbt, int isy) {
    return ((jbt == 10 || jbt == -10) && isy == 2) || jbt == -6 || jbt == 7 || jbt == -7;
}

// One reading of an intensity file into a pattern's reflection slots for
// one phase: the tables of the pattern and phase it fills, the file's
// lines, the listing, and what the header made of the records.
struct Int_Reading {
    Int_Reading(Job_State& job_, int pattern_, int phase_, Lines& lines_, int before)
        : job(job_), pattern(pattern_), phase(phase_), d(job_.int_data.At(pattern_, phase_)),
          pp(job_.phase.In_Pattern(phase_, pattern_)), crys(job_.crystal.phase[std::size_t(phase_ - 1)]),
          kernel(job_.stfac.phase[std::size_t(phase_ - 1)]), pf(job_.patt.pattern[std::size_t(pattern_ - 1)]),
          refl(job_.work.refl), max_reflx(job_.dims.MaxREFLX), col(std::size_t(pattern_ - 1)),
          nvk(int(crys.Kvec.size())), l_before(before), lines(lines_), out(job_.run.files.Out(7)) {
        const float lamb2 =
            job.phase_params.value[Phase_Params::Index(phase, Phase_Slot::X_Lamb1_2, pattern)];
        const float lamb2_code =
            job.phase_params.code[Phase_Params::Index(phase, Phase_Slot::X_Lamb1_2, pattern)];
        half_lambda = lamb2_code != 0.0f || lamb2 > 1.0e-4f;
    }

    Job_State& job;
    const int pattern, phase;
    Int_Phase_Data& d;
    const Phase_Pattern_Entry& pp;
    const Phase_Crystal_Entry& crys;
    const Stfac_Codes& kernel;
    Pattern_Entry& pf;
    Reflection_Arrays& refl;
    const int max_reflx;
    const std::size_t col;
    const int nvk;
    // The intensity reflections of the earlier phases lie above this one's.
    const int l_before;
    static constexpr int m_other = 0;  // the pattern's other reflection lists fill the low slots
    bool half_lambda = false;
    Lines& lines;
    std::ostream& out;

    // Of the header: the record format (where the file gives it), the
    // first column of a record's extra text, and the kind of data.
    std::string format, format_place;
    std::size_t extra_column = 0;
    int jtyp = 0;
    float muR = 0.0f;
    bool powder = false, flipping = false, nuc_sf = false, tof = false, magnetic_group = false;
    int npts = 0;  // the points of the pattern's profile, if any
    // Of the records: the reflections read with those of the earlier
    // phases, the line of an unreadable trailer, the variances summed.
    int n_total = 0;
    int read_errors_line = 0;
    double sum_var = 0.0;

    void Stop(const std::string& text) {
        CLOSE_RUN_FILE(job, Int_Channel);
        STOP_WARNING(job, text, true);
    }
    void Read_Header();
    void Read_Header_Values();
    void Data_Kind();
    void Complete_Format();
    void Read_Kvectors();
    void Read_Records();
    // One line of the records; false at the end of the reflections.
    bool Read_Record(const std::string& line, LTCX_Format::Read_Format& rf, LTCX_Format::Record_Check& check);
    // The absences and the code of the reflection in `slot`.
    void Code_Reflection(std::size_t slot, int h, int k, int l, int ivk, int cod);
    void Count_Observed(std::size_t slot, float value, float sigma, int ivk);
    void Corrections(std::size_t slot, int h, int k, int l, const Vec3<float>& pos, float sv, int cod,
                     const std::array<float, 6>& c);
    void Totals();
};

// R2 to R9: the title, the record format, the header values, the blocks of
// the kind of data and the propagation vectors; the listing's header.
void Int_Reading::Read_Header() {
    // R2: title and record format.
    std::string title, line;
    lines.Next(title);
    if (title.size() > 120) title.resize(120);
    for (;;) {
        if (!lines.Next(line)) Stop("Error reading the format item in the integrated intensity file" + lines.Where());
        std::string f(Stripped(line.substr(0, std::min<std::size_t>(line.size(), 60))));
        if (!f.empty() && f.front() == '(' && f.back() == ')') {
            format = f;
            break;
        }
    }
    format_place = lines.Where();
    Read_Header_Values();
    if (d.Itypdata == 2) {
        out << " => Header of the Flipping Ratios file:\n";
        d.iPow = 0;
    } else {
        out << " => Header of the Integrated Intensity file:\n";
    }
    out << " -> Title: " << Trimmed(title) << "\n -> Format of data: " << format << '\n';

    // R4: the extra reals and the first column of the extra text.
    int columns = 0;
    LTCX_String_Utilities::NumCol_from_NumFmt(format, columns);
    extra_column = std::size_t(std::max(columns, 0));
    Data_Kind();
    Complete_Format();
    Read_Kvectors();
    if (pp.dmin > 0.001f)
        out << " => Only reflections with d > dmin: " << Fmt_F(pp.dmin, 7, 4) << " Angstroms are considered\n";
}

// R3: the header values. Values a short line does not give act as 0; the
// polarisations keep their run-wide values.
void Int_Reading::Read_Header_Values() {
    std::string line;
    if (!lines.Next_Data(line)) Stop("Error reading the header of the integrated intensity file" + lines.Where());
    float v[8]{};
    int iv[8]{};
    const int n = Numbers(line, v, iv, 8);
    if (n < 1) Stop("Error reading the header values of the integrated intensity file" + lines.Where());

    // Itypdata and iPow, when the line gives them, are whole numbers: a
    // word, 2.5 or 1E39 there is no kind of data, and read as 0 it would
    // take the file for F2 without a word.
    {
        LTCX_Lines::Text_List words(line);
        std::string_view word;
        for (int k = 0; k < 3 && words.Next_Word(word); ++k) {
            if (word.front() == '!') break;
            int whole = 0;
            if (k > 0 && !LTCX_Lines::List_Value(word, whole))
                Stop(std::string(k == 1 ? " Itypdata" : " iPow") +
                     " of the header of the integrated intensity file is no whole number: " + std::string(word) +
                     lines.Where());
        }
    }
    // Every writer gives Lambda, Itypdata and iPow: a line that leaves one
    // of them out is cut, and the kind of data it lost would be taken as 0
    // (F^2) without a word.
    if (n < 3)
        Stop("The header line of the integrated intensity file gives " + std::to_string(n) + " value" +
             (n == 1 ? "" : "s") + ": Lambda, Itypdata and iPow are written together" + lines.Where());
    d.Lambda = v[0];
    d.Itypdata = n > 1 ? iv[1] : 0;
    d.iPow = n > 2 ? iv[2] : 0;
    if (n > 3) job.int_data.polarp = v[3];
    if (n > 4) job.int_data.polarm = v[4];
    d.UB_mat = n > 5 ? iv[5] : 0;
    d.iMosaic = n > 6 ? iv[6] : 0;
    job.int_data.iNucSF = n > 7 ? iv[7] : 0;
    // A wavelength (or the sine of a bank's angle) of 100 or more is no
    // instrument's, and no field of the listing holds it.
    if (!(std::fabs(d.Lambda) < 100.0f))
        Stop("A wavelength of 100 angstroms or beyond in the header of the integrated intensity file" + lines.Where());
    if (d.iMosaic < 0 || d.iMosaic > 4) d.iMosaic = 0;
    if (d.Itypdata == 2 && std::abs(kernel.Jbt) != 10)
        Stop(" Flipping ratios need a phase of structure type 10 or -10: pattern " + std::to_string(pattern) +
             ", phase " + std::to_string(phase) + " (Jbt =" + Fmt_I(kernel.Jbt, 4) + ")" + lines.Where());
}

// R5 to R7: the kind of data, the X-ray powder block and the orientation
// matrix.
void Int_Reading::Data_Kind() {
    std::string line;
    jtyp = pp.Jtyp;
    if (jtyp == -1 && d.iPow == -2) {
        out << " -> T.O.F. Powder data, Sin(Theta_BANK) : " << Fmt_F(d.Lambda, 8, 4) << '\n';
    } else if (jtyp == -1) {
        out << " -> T.O.F. Single Xtal data \n -> Extinction correction of type: "
            << Ext_Names[std::clamp(crys.Ext_Model, 0, 4)] << '\n';
    } else if (jtyp == 4) {
        out << " -> Electron diffraction single crystal data, wavelength (Angstr.): " << Fmt_F(d.Lambda, 10, 5) << '\n';
    } else {
        out << " -> Wavelength (Angstr.): " << Fmt_F(d.Lambda, 8, 4) << '\n';
        muR = job.int_data.polarp;
        if (d.iPow == 2) out << " -> Absorption ( muR   ): " << Fmt_F(muR, 8, 4) << '\n';
    }
    powder = std::abs(d.iPow) > 1;
    if (powder) {
        d.Itypdata = 0;
        if (jtyp == 0) {
            float v[3]{};
            int iv[3]{};
            if (!lines.Next_Data(line) || Numbers(line, v, iv, 3) != 3)
                Stop("Error reading the X-ray powder line of the integrated intensity file" + lines.Where());
            d.Cthm_Mono = v[0], d.Pol_Const = v[1], d.muR = muR = v[2];
            out << " -> X-ray Powder data:\n                     cos2(2theta_monok)=" << Fmt_F(v[0], 8, 4)
                << "\n                  Polarization constant=" << Fmt_F(v[1], 8, 4)
                << "\n             Absorption correction(muR)=" << Fmt_F(v[2], 8, 4) << '\n';
        }
    }
    // R7: the orientation matrix, row by row.
    if (d.UB_mat == 1) {
        for (int i = 0; i < 3; ++i) {
            float v[3]{};
            int iv[3]{};
            if (!lines.Next_Data(line) || Numbers(line, v, iv, 3) != 3)
                Stop("Error reading the orientation matrix of the integrated intensity file" + lines.Where());
            d.UB[i] = {v[0], v[1], v[2]};
        }
    }
}

// R8: the type of data and the completion of the format with the real
// fields the kind of data reads.
void Int_Reading::Complete_Format() {
    std::string type_text;
    if (d.Itypdata == 1) {
        type_text = " F and Sig(F) have been converted to F2, Sig(F2)";
    } else if (d.Itypdata == 2) {
        type_text = " Flipping Ratios  R= I+/I- have been input";
        if (std::abs(job.int_data.polarp) < 1.0e-5f) job.int_data.polarp = 1.0f;
        if (std::abs(job.int_data.polarm) < 1.0e-5f) job.int_data.polarm = 1.0f;
    } else {
        type_text = d.iPow == 1 ? " F2 and Sig(F2) have been input (from powder or twinned crystal)"
                                : " F2 and Sig(F2) have been input";
    }
    if (d.iPow == 2) type_text = " Powder integrated intensities of peak-clusters (C.W.)";
    if (d.iPow == -2) type_text = " Powder F^2 of peak-clusters (T.O.F.)";
    out << " -> Type of data: " << type_text << '\n';
    flipping = d.Itypdata == 2;
    nuc_sf = job.int_data.iNucSF != 0;
    if (flipping) {
        out << "   Polarization degree of beam +: " << Fmt_F(job.int_data.polarp, 8, 4) << '\n'
            << "   Polarization degree of beam -: " << Fmt_F(job.int_data.polarm, 8, 4) << '\n';
        if (nuc_sf) out << "   Nuclear structure factors read from input flipping-ratios file \n";
    }
    const int needed = flipping ? (nuc_sf ? 8 : 7) : 5;
    const int have = Real_Fields(format);
    if (have < needed) {
        format = Format_With_Reals(format, needed - have);
        WRITE_MESSAGE(job, flipping ? (nuc_sf ? " WARNING: For flipping ratio data the program expect to read 6 final real numbers"
                                              : " WARNING: For flipping ratio data the program expect to read 5 final real numbers")
                                    : " WARNING: For integrated intensity data the program expect to read 3 final real numbers");
        WRITE_MESSAGE(job, " WARNING: The format has been changed accordingly to: " + format);
    }
    if (d.UB_mat == 1) {
        out << " -> Orientation Matrix (UB): " << Fmt_F(d.UB[0][0], 9, 5) << Fmt_F(d.UB[0][1], 9, 5) << Fmt_F(d.UB[0][2], 9, 5) << '\n';
        for (int i = 1; i < 3; ++i)
            out << std::string(29, ' ') << Fmt_F(d.UB[i][0], 9, 5) << Fmt_F(d.UB[i][1], 9, 5) << Fmt_F(d.UB[i][2], 9, 5) << '\n';
    }
}

// R9: the propagation vectors; the control file's stay in use.
void Int_Reading::Read_Kvectors() {
    if (nvk == 0) return;
    std::string line;
    float v[4]{};
    int iv[4]{};
    if (!lines.Next_Data(line) || Numbers(line, v, iv, 1) != 1 || iv[0] != nvk) Stop(" Wrong number of k-vectors!! ");
    for (int i = 1; i <= nvk; ++i) {
        if (!lines.Next_Data(line)) Stop(" Error reading the k-vectors!! ");
        const int n = Numbers(line, v, iv, 4);
        Vec3<float> k;
        if (n == 4)
            k = {v[1], v[2], v[3]};
        else if (n == 3)
            k = {v[0], v[1], v[2]};
        else
            Stop(" Error reading the k-vectors!! ");
        const auto& given = crys.Kvec[std::size_t(i - 1)];
        for (int c = 0; c < 3; ++c)
            if (std::abs(k[c] - given[c]) >= 1.0e-4f) {
                WRITE_MESSAGE(job, " Difference between read and supplied K-vectors: " + Fmt_I(i, 3));
                break;
            }
    }
}

// R10: the records, up to the end record, a blank line or an unreadable
// trailer.
void Int_Reading::Read_Records() {
    LTCX_Format::Read_Format rf;
    std::string error;
    if (!rf.Compile(format, error)) Stop("Error reading the format item in the integrated intensity file" + format_place + ": " + error);
    n_total = l_before;
    tof = jtyp == -1;
    magnetic_group = Is_Magnetic_Group_Phase(kernel.Jbt, kernel.Isy);
    npts = job.profile_agreement.points[col].NPTS;
    // A record cut short, a value left out (the code the first record
    // gives too), or a number run over its columns, reads in pieces as some
    // other reflection.
    LTCX_Format::Record_Check check(format, nvk > 0 ? 6 : 5, nvk > 0 ? 7 : 6);
    std::string line;
    while (lines.Next(line))
        if (!Read_Record(line, rf, check)) break;
}

bool Int_Reading::Read_Record(const std::string& line, LTCX_Format::Read_Format& rf, LTCX_Format::Record_Check& check) {
    const std::string_view s = Stripped(line);
    if (!s.empty() && (s[0] == '!' || s[0] == '#')) return true;
    int h = 0, k = 0, l = 0, ivk = 0, cod = 0;
    float value = 0, sigma = 0;
    std::array<float, 6> c{};
    const int n_extra = nvk > 0 ? (tof ? 4 : 3) : flipping ? (nuc_sf ? 6 : 5) : tof ? 4 : 3;
    const auto read_record = [&](std::string_view text) {
        LTCX_Format::Formatted_Reader r(text.substr(0, 200), rf);
        bool ok = r.Read(h) && r.Read(k) && r.Read(l) && (nvk == 0 || r.Read(ivk)) && r.Read(value) &&
                  r.Read(sigma) && r.Read(cod);
        for (int e = 0; ok && e < n_extra; ++e) ok = r.Read(c[std::size_t(e)]);
        return ok;
    };
    const std::string record = line.substr(0, 200);
    // A blank line (of blanks and tabs) reads as the end record 0 0 0:
    // the end of the reflections when nothing follows it, a damaged
    // line when reflections do (ending there would drop them unseen).
    if (line.find_first_not_of(" \t") == std::string::npos) {
        const auto reflection = [&](std::string_view t) {
            return read_record(t) && (h != 0 || k != 0 || l != 0 || ivk != 0);
        };
        if (LTCX_Lines::Data_Follow(lines.in, reflection))
            Stop(" Blank line among the reflections of the integrated intensity file" + lines.Where() +
                 ", with reflections after it");
        return false;
    }
    if (!read_record(record)) {
        // The format relies on an unreadable record ending the data: keep
        // that for a trailer, and say so. Followed by a record that reads
        // again it is a damaged reflection, and ending there would drop
        // the rest of the file: the run stops at it.
        read_errors_line = lines.number;
        if (LTCX_Lines::Data_Follow(lines.in, read_record))
            Stop(" Unreadable reflection in the integrated intensity file" + lines.Where() + ": " +
                 std::string(Trimmed(line.substr(0, 80))));
        return false;
    }
    if (h == 0 && k == 0 && l == 0 && ivk == 0) return false;
    if (const std::string damage = check(record, lines.unended); !damage.empty())
        Stop(" Damaged reflection in the integrated intensity file" + lines.Where() + ": " + damage + ": " +
             std::string(Trimmed(line.substr(0, 80))));
    {
        bool fits = std::fabs(value) < Max_Int_Value && std::fabs(sigma) < Max_Int_Value;
        for (int e = 0; e < n_extra; ++e) fits = fits && std::fabs(c[std::size_t(e)]) < Max_Int_Value;
        if (!fits)
            Stop(" A value of 1E18 or beyond (or no number) in the integrated intensity file" + lines.Where() + ": " +
                 std::string(Trimmed(line.substr(0, 80))));
    }
    if (h < -128 || h > 127 || k < -128 || k > 127 || l < -128 || l > 127)
        Stop(" Indices outside -128..127 in the integrated intensity file" + lines.Where() + ": " + Fmt_I(h, 5) +
             Fmt_I(k, 5) + Fmt_I(l, 5));
    Vec3<float> pos{float(h), float(k), float(l)};
    if (ivk > 0 && ivk <= nvk)
        for (int q = 0; q < 3; ++q) pos[q] += crys.Kvec[std::size_t(ivk - 1)][q];
    const float sv = LTCX_Reflections_Utilities::Hs_R(pos, crys.Cell);
    if (pp.dmin > 0.5f / std::max(sv, 1.0e-30f)) return true;
    // The capacity is tested before a slot is written: a long file must
    // never reach below slot 1, nor put its magnetic parts (in BK,
    // above MaxPOINT - MaxREFLX) on the pattern's own points.
    if (n_total + m_other + 1 > max_reflx || (npts > 0 && job.dims.MaxPOINT - n_total <= npts)) {
        out << " -> Too many reflections!!! More than :" << Fmt_I(max_reflx, 4) << '\n';
        WRITE_MESSAGE(job, " Too many reflections, more than :" + Fmt_I(max_reflx, 8));
        if (n_total + m_other + 1 > max_reflx) WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxREFLX);
        if (npts > 0 && job.dims.MaxPOINT - n_total <= npts) WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxPOINT);
        Stop(" Too many reflections ");
    }
    ++n_total;
    const std::size_t slot = std::size_t(max_reflx - n_total);  // from 0
    if (powder && cod == 0) cod = 1;
    if (cod < 0) cod = 0;
    if (cod > 24 && !powder) cod = 0;
    // A flipping ratio scales by one of Scale1..Scale6.
    if (flipping && cod > 6)
        Stop(" Data-set code larger than 6 in the flipping-ratio file" + lines.Where() + ": " + Fmt_I(cod, 3));
    // A reflection coded to a scale factor (or a domain) the phase does
    // not have would be scaled by a value no refined line holds.
    if (!flipping && !powder && cod > 0) {
        const int ndom = job.phase.phase[std::size_t(phase - 1)].N_Domains;
        const int nsf = job.profile.In_Pattern(phase, pattern).Num_ScaleFact;
        const int count = ndom > 0 ? ndom : nsf;
        if (count > 0 && cod > count)
            Stop(" Reflection coded to " + std::string(ndom > 0 ? "domain " : "scale factor ") +
                 std::to_string(cod) + " in the integrated intensity file" + lines.Where() + ", but phase " +
                 std::to_string(phase) + " has " + std::to_string(count) +
                 (ndom > 0 ? " domain(s) (N_Domains)" : " scale factor(s) (N_scale)") + ": " +
                 std::string(Trimmed(line.substr(0, 80))));
    }
    refl.IREFS(slot, col) = Pack_Int_Reflection(h, k, l, phase);
    refl.FOBS(slot, col) = value;
    refl.extraSXinfo(slot, col) = record.size() > extra_column ? record.substr(extra_column, 60) : std::string();
    // Only a sigma of no size is replaced: one of any size (F^2 in a
    // small unit) keeps its weight.
    refl.SIGM(slot, col) = !(sigma > 0.0f) ? (nvk > 0 ? 0.001f : 2.0f) : sigma;
    refl.REFS(slot, 3, col) = sv;
    Code_Reflection(slot, h, k, l, ivk, cod);
    if (pp.Irf == -4) refl.ASFA(slot, col) = c[0], refl.BSFA(slot, col) = c[1];
    if (nvk == 0 && job.patt.pattern[col].Int != 0) {
        pf.Thmin = std::min(pf.Thmin, sv);
        pf.Thmax = std::max(pf.Thmax, sv);
    }
    if (refl.ICOD(slot, col) != 0) Count_Observed(slot, value, sigma, ivk);
    Corrections(slot, h, k, l, pos, sv, cod, c);
    return true;
}

void Int_Reading::Code_Reflection(std::size_t slot, int h, int k, int l, int ivk, int cod) {
    const Vec3<int> hkl{h, k, l};
    auto& icod = refl.ICOD(slot, col);
    auto& ihkl = refl.IHKL(slot, col);
    if (nvk > 0) {
        ihkl = ivk;
        icod = cod;
        return;
    }
    ihkl = 0;
    const auto forbidden = [&] {
        out << " -> Reflection: (" << Fmt_I(h, 4) << Fmt_I(k, 4) << Fmt_I(l, 4) << ")  of domain " << Fmt_I(cod, 2)
            << " is forbidden (excluded)\n";
    };
    if (magnetic_group) {
        ihkl = 2;
        icod = cod;
        if (LTCX_Reflections_Utilities::Hkl_Lat_Absent(hkl, crys.MGp.Latt_trans, crys.MGp.Num_Lat)) {
            forbidden();
            icod = 0;
        }
        const bool nuc_absent = LTCX_Reflections_Utilities::Hkl_Absent_Sh(hkl, crys.MGp);
        const bool mag_absent = LTCX_Reflections_Utilities::Mhkl_Absent(hkl, crys.MGp);
        if (nuc_absent && !mag_absent) {
            ihkl = 1;
            icod = -cod;
        } else if (!nuc_absent && mag_absent) {
            ihkl = 0;
        }
    } else if (LTCX_Reflections_Utilities::Hkl_Absenti(hkl, crys.SpG) &&
               (kernel.Jbt == 0 || kernel.Jbt == 4 || kernel.Jbt == 10)) {
        if (crys.Magnetic_Symmetry_Text || crys.MagMat > 0) {
            icod = -cod;
        } else {
            forbidden();
            icod = 0;
        }
    } else {
        icod = cod;
    }
    if (job.work.point.IWW.size() > slot + col * job.work.point.IWW.extent[0]) {
        const bool harmonic = half_lambda && (!LTCX_Reflections_Utilities::Hkl_Absenti({2 * h, 2 * k, 2 * l}, crys.SpG) ||
                                              (kernel.Jbt != 0 && kernel.Jbt != 10));
        job.work.point.IWW(slot, col) = harmonic ? cod : 0;
    }
}

// R10.9: the statistics of a reflection that stays coded.
void Int_Reading::Count_Observed(std::size_t slot, float value, float sigma, int ivk) {
    if (flipping) {
        if (pp.RMub * sigma <= std::abs(value - 1.0f)) {
            ++d.Nobs;
            d.SumFR += value;
            d.SumFRw += (value / sigma) * (value / sigma);
            d.SumF2 += std::abs(value - 1.0f);
            d.SumF2w += (std::abs(value - 1.0f) / sigma) * (std::abs(value - 1.0f) / sigma);
            sum_var += double(sigma) * sigma;
        }
    } else if (value >= pp.RMub * sigma) {
        const float sg = refl.SIGM(slot, col);
        ++d.Nobs;
        d.SumF2 += value;
        d.SumF2w += (value / sg) * (value / sg);
        sum_var += double(sg) * sg;
        if (nvk > 0) {
            if (ivk != 0)
                ++d.Nobs_sat, d.SumF2sat += value, d.SumF2w_sat += (value / sg) * (value / sg);
            else
                ++d.Nobs_main, d.SumF2main += value, d.SumF2w_main += (value / sg) * (value / sg);
        }
    }
}

// R10.10 and R10.11: the per-reflection corrections.
void Int_Reading::Corrections(std::size_t slot, int h, int k, int l, const Vec3<float>& pos, float sv, int cod,
                              const std::array<float, 6>& c) {
    const float volume = crys.Cell.volume;
    auto refs = [&](int item) -> float& { return refl.REFS(slot, std::size_t(item - 1), col); };
    if (!powder) {
        int e = 0;
        if (flipping && nvk == 0) {
            if (d.UB_mat == 1) {
                const Vec3<float> u{d.UB[0][0] * h + d.UB[0][1] * k + d.UB[0][2] * l,
                                    d.UB[1][0] * h + d.UB[1][1] * k + d.UB[1][2] * l,
                                    d.UB[2][0] * h + d.UB[2][1] * k + d.UB[2][2] * l};
                const float u2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
                refl.GAM(slot, col) = u2 > 0.0f ? 1.0f - u[2] * u[2] / u2 : 0.0f;
            } else {
                refl.GAM(slot, col) = c[std::size_t(e++)];
            }
            if (nuc_sf) refs(5) = c[std::size_t(e++)], refs(6) = c[std::size_t(e++)];
            for (int q = 1; q <= 3; ++q) refs(q) = c[std::size_t(e++)];
        } else if (tof) {
            const float lambda = c[0], two_theta = c[1];
            refs(5) = lambda;
            if (nvk == 0) refs(6) = c[2];
            const float s1 = LTCX_Math_General::Sind_sp(two_theta / 2.0f);
            refs(1) = volume > 0.0f && s1 != 0.0f ? 1000.0f * c[3] * std::pow(lambda, 4.0f) / (volume * volume * s1 * s1) : 0.0f;
            const float x = LTCX_Math_General::Cosd_sp(two_theta);
            if (crys.Ext_Model == 2) refs(2) = Becker_Coppens_A_Gauss(x), refs(3) = Becker_Coppens_B_Gauss(x);
            if (crys.Ext_Model == 3) refs(2) = Becker_Coppens_A_Lorentz(x), refs(3) = Becker_Coppens_B_Lorentz(x);
        } else {
            for (int q = 1; q <= 3; ++q) refs(q) = c[std::size_t(q - 1)];
        }
        if (nvk == 0 && !tof && d.iMosaic != 0) {
            const float st = std::min(1.0f, sv * d.Lambda);
            const float theta = LTCX_Math_General::Asind_sp(st);
            const float s2t = LTCX_Math_General::Sind_sp(2.0f * theta);
            refs(1) = volume > 0.0f && s2t != 0.0f ? 2000.0f * std::pow(d.Lambda, 3.0f) / (volume * volume * s2t) : 0.0f;
            const float x = LTCX_Math_General::Cosd_sp(2.0f * theta);
            if (d.iMosaic == 1) refs(2) = Becker_Coppens_A_Gauss(x), refs(3) = Becker_Coppens_B_Gauss(x);
            if (d.iMosaic == 2) refs(2) = Becker_Coppens_A_Lorentz(x), refs(3) = Becker_Coppens_B_Lorentz(x);
        }
        return;
    }
    refl.ICOD(slot, col) = 1;
    const Vec3<int> hkl{h, k, l};
    auto& mlt = refl.MLT(slot, col);
    mlt = nvk > 0 ? cod : (d.iPow == 2 ? LTCX_Reflections_Utilities::Hkl_Multi(hkl, crys.SpG, true) : mlt);
    if (d.iPow == 2) {
        const float sin2 = (d.Lambda * sv) * (d.Lambda * sv);
        if (sin2 > 1.0f) {
            const std::string text = " Error in the list of reflections (sin^2(Theta) > 1, Check unit cell!)  Reflection:" +
                                     Fmt_F(pos[0], 6, 2) + Fmt_F(pos[1], 6, 2) + Fmt_F(pos[2], 6, 2);
            out << " -> " << Trimmed(text) << '\n';
            WRITE_MESSAGE(job, text);
            Stop(" Error in the list of reflections: sin^2(Theta) > 1 with the cell and wavelength given, in the integrated intensity file" +
                 lines.Where());
        }
        refs(1) = float(mlt) * LP_ABS(sin2, muR, jtyp == 0 || jtyp == 2, d.Pol_Const, d.Cthm_Mono);
    } else {
        refs(1) = 1.0f;
    }
}

// R11: the trailer and an empty file said, |F| turned into F2, the sums of
// |F| and the mean variance.
void Int_Reading::Totals() {
    if (read_errors_line > 0)
        WRITE_MESSAGE(job, " -> WARNING: reading of " + lines.file + " ended at the unreadable line " +
                               std::to_string(read_errors_line) + " after " + std::to_string(n_total - l_before) +
                               " reflections");
    if (n_total < 1) {
        WRITE_MESSAGE(job, " No reflection read: Probably the format given in the INT file is wrong");
        WRITE_MESSAGE(job, " The used format is: " + format);
        WRITE_MESSAGE(job, " Remember that, even if not given, the program expect to read four real numbers after  F^2  & Sigma(F^2)");
        WRITE_MESSAGE(job, " In the case of flipping ratio data, the program expect to read five/six real numbers after  F^2  & Sigma(F^2)");
        STOP_WARNING(job, " Zero reflections!! (none read from " + lines.file + ")", true);
    }
    d.Nref = n_total - l_before;
    const std::size_t first = std::size_t(max_reflx - l_before - 1), last = std::size_t(max_reflx - n_total);
    const auto slots = [&](auto&& f) {
        for (std::size_t s = first + 1; s-- > last;) f(s);
    };
    if (d.Itypdata == 1) {
        d.SumF = d.SumF2, d.SumFmain = d.SumF2main, d.SumFsat = d.SumF2sat;
        d.SumF2 = d.SumF2w = d.SumF2main = d.SumF2w_main = d.SumF2sat = d.SumF2w_sat = 0.0f;
        sum_var = 0.0;
        if (d.Nref > 0)
            slots([&](std::size_t s) {
                const float f = refl.FOBS(s, col);
                if (f < 0.0f) return;  // a member of a peak cluster stays as read
                refl.FOBS(s, col) = f * f;
                refl.SIGM(s, col) = 2.0f * f * refl.SIGM(s, col);
                const float f2 = f * f, sg = refl.SIGM(s, col);
                const auto id = Unpack_Int_Reflection(refl.IREFS(s, col));
                if (f2 >= pp.RMub * sg && refl.ICOD(s, col) != 0) {
                    sum_var += double(sg) * sg;
                    d.SumF2 += f2;
                    float v = job.patt.pattern[col].Iwg == 1 ? 1.0f : sg * sg;
                    if (pp.RMuc > 0.9f && d.Chi2 > 0.1f) v *= d.Chi2;
                    const float w = f2 * f2 / v;
                    d.SumF2w += w;
                    if (refl.IHKL(s, col) == 0)
                        d.SumF2main += f2, d.SumF2w_main += w;
                    else
                        d.SumF2sat += f2, d.SumF2w_sat += w;
                } else {
                    out << " -> Reflection: (" << Fmt_I(id.h, 4) << Fmt_I(id.k, 4) << Fmt_I(id.l, 4) << ")  of domain "
                        << Fmt_I(refl.ICOD(s, col), 2) << " is excluded because fobs < " << Fmt_F(pp.RMub, 5, 1) << "*sigma\n";
                    refl.ICOD(s, col) = 0;
                }
            });
    } else if (d.Itypdata == 2) {
        d.SumF = d.SumF2;
    } else {
        Int_Sum_F(job, pattern, phase, l_before, n_total);
    }
    // With no observed reflection there is no mean variance: 0, and the
    // weighted sum is left undivided.
    if (d.Nobs > 0) {
        d.MeanVar = float(sum_var / d.Nobs);
        if (job.patt.pattern[col].Iwg == 1 && d.MeanVar > 0.0f) {
            d.SumF2w /= d.MeanVar;
            if (nvk > 0) d.SumF2w_main /= d.MeanVar, d.SumF2w_sat /= d.MeanVar;
        }
    } else {
        d.MeanVar = 0.0f;
        WRITE_MESSAGE(job, " -> WARNING: no observed reflection in " + lines.file + ": the mean variance is set to 0");
    }
}

}  // namespace

void READ_INT_FILE(Job_State& job, int pattern, int phase) {
    // R1: the sums of this phase afresh; its reflections go below those of
    // the earlier phases.
    Int_Phase_Data& d = job.int_data.At(pattern, phase);
    int l_before = 0;
    for (int p = 1; p < phase; ++p) l_before += job.int_data.At(pattern, p).Nref;
    d.SumF2 = d.SumF2w = d.SumF2main = d.SumFR = d.SumFRw = d.SumF2w_main = d.SumF2sat = d.SumF2w_sat = 0.0f;
    d.Nobs = d.Nobs_main = d.Nobs_sat = 0;

    OPEN_RUN_FILE(job, 6, pattern, phase);
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
    Run_Channel* channel = job.run.files.Find(Int_Channel);
    Lines lines{job.run.files.In(Int_Channel), channel ? channel->Name() : "", 0};
    if (channel) job.kvc_places.Note_Data_File(channel->Name());
    Int_Reading r(job, pattern, phase, lines, l_before);
    r.Read_Header();
    r.Read_Records();
    CLOSE_RUN_FILE(job, Int_Channel);
    r.Totals();

    // R12: the report.
    Int_Read_Report(r.out, d, r.pp.RMub, job.patt.pattern[std::size_t(pattern - 1)].Iwg);
}

void Int_Sum_F(Job_State& job, int pattern, int phase, int before, int count) {
    Int_Phase_Data& d = job.int_data.At(pattern, phase);
    const float rmub = job.phase.In_Pattern(phase, pattern).RMub;
    const auto& R = job.work.refl;
    const std::size_t col = std::size_t(pattern - 1);
    double sf = 0, sfm = 0, sfs = 0;
    for (int c = before + 1; c <= count; ++c) {
        const std::size_t i = std::size_t(job.dims.MaxREFLX - c);
        const float f2 = R.FOBS(i, col);
        if (f2 >= rmub * R.SIGM(i, col) && R.ICOD(i, col) != 0 && f2 >= 0.0f) {
            const double f = std::sqrt(double(f2));
            sf += f;
            (R.IHKL(i, col) == 0 ? sfm : sfs) += f;
        }
    }
    d.SumF = float(sf), d.SumFmain = float(sfm), d.SumFsat = float(sfs);
}

void Int_Read_Report(std::ostream& out, const Int_Phase_Data& d, float rmub, int iwg) {
    out << " -> Reflections included only when F2>" << Fmt_F(rmub, 4, 1) << "* sF2\n";
    out << " -> Nobserv (I>n*sigma): " << Fmt_I(d.Nobs, 6) << " -> Total Number of reflections: " << Fmt_I(d.Nref, 10) << '\n';
    out << " -> SumF:" << LTCX_Format::Fmt_F_Wide(d.SumF, 12, 1) << " SumF2:" << LTCX_Format::Fmt_F_Wide(d.SumF2, 12, 1)
        << " SumF2w:" << LTCX_Format::Fmt_F_Wide(d.SumF2w, 12, 1) << '\n';
    out << "\n => Weighting Scheme:\n";
    if (iwg == 1)
        out << " => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance\n"
            << "    Mean Variance for unit Weighting:" << Fmt_F(d.MeanVar, 12, 1) << '\n';
    else if (iwg == 2)
        out << " => Modified weight: w(H)=1.0/(Variance(GobsH)+0.01*GcalH)\n\n";
    else
        out << " => Conventional weight: w(H)=1.0/Variance(GobsH)\n\n";
}

}  // namespace Korvel
