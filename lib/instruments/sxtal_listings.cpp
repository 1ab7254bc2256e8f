// Listings of single-crystal numors (header, full) and the full listing of
// a powder numor, and the frame images of two-dimensional detectors.
#include <cmath>
#include <iostream>

#include "instruments/numor_support.hpp"

namespace LTCX_Vintor_Instrm_Data {

using Detail::Report;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;

namespace {

// The rule is one blank and 75 dashes. The block ends with a line holding a single blank, not an
// empty line, as do the other blank lines of these listings.
void Opening(std::ostream& o, int numor, std::string_view instrument) {
    const std::string rule = " " + std::string(75, '-');
    o << rule << '\n'
      << " ---  Information about the NUMOR: " << Fmt_I(numor, 6) << " of instrument "
      << LTCX_Text::Trimmed(instrument) << '\n'
      << rule << '\n'
      << " \n";
}

// The unit of the scan values: reciprocal lattice units for a phi scan.
std::string Scan_Unit(const SXTAL_Numor& num) {
    // The match is exact once the outer blanks are trimmed, so "PHI" or "phi-scan" falls through
    // to the angle unit of the current instrument.
    if (LTCX_Text::Trimmed(num.Scan_Type) == "phi") return " r.l.u.";
    return " " + Fixed_Text(Instrm_Data.Current_Instrm.Angl_Units, 4);
}

// Three fields of 8 columns with no separator, 24 characters in all; the gaps come from the
// padding inside each field.
std::string F3(const std::array<float, 3>& v) { return Fmt_F(v[0], 8, 3) + Fmt_F(v[1], 8, 3) + Fmt_F(v[2], 8, 3); }

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
long long Nearest(double x) { return (long long)std::llround(x); }

// The unit follows the number directly, so a caller that wants a gap puts the blank in the unit
// itself; an empty unit leaves the bare number.
void Scans(std::ostream& o, const std::array<float, 3>& scans, const std::string& unit) {
    o << "     SCAN_START: " << Fmt_F(scans[0], 14, 3) << unit << '\n';
    o << "     SCAN_STEP : " << Fmt_F(scans[1], 14, 3) << unit << '\n';
    o << "     SCAN_WIDTH: " << Fmt_F(scans[2], 14, 3) << unit << '\n';
}
// The order of c is fixed by Read_Header, which fills it from values 46 to 50 of the numor's real
// block; the labels here must keep to it.
void Conditions(std::ostream& o, const std::array<float, 5>& c) {
    o << "    Temp-SETPNT: " << Fmt_F(c[0], 14, 3) << " Kelvin\n";
    o << "    Temp-REGUL.: " << Fmt_F(c[1], 14, 3) << " Kelvin\n";
    o << "    Temp-SAMPLE: " << Fmt_F(c[2], 14, 3) << " Kelvin\n";
    o << "      VOLTMETER: " << Fmt_F(c[3], 14, 3) << '\n';
    o << " Magnetic Field: " << Fmt_F(c[4], 14, 3) << '\n';
}

void Orientation(std::ostream& o, const std::array<float, 9>& ub) {
    o << " \n       ORIENTATION MATRIX  UB\n " << std::string(38, '-') << "\n \n";
    for (int i = 0; i < 3; ++i) {
        o << "  ";
        // UB is stored by columns, so row i takes every third element: the first printed row is
        // ub[0], ub[3], ub[6]. Swapping the indices would print the transpose.
        for (int j = 0; j < 3; ++j) o << Fmt_F(ub[std::size_t(3 * j + i)], 12, 7);
        o << '\n';
    }
    o << " \n";
}

// The four texts at their full lengths, as the full listings write them.
template <class Numor>
void Texts(std::ostream& o, const Numor& num) {
    o << "         HEADER: " << Fixed_Text(num.Header, 32) << '\n';
    o << "          TITLE: " << Fixed_Text(num.Title, 32) << '\n';
    o << "      INTRUMENT: " << Fixed_Text(num.Instrument, 12) << '\n';
    o << "      SCAN_TYPE: " << Fixed_Text(num.Scan_Type, 8) << '\n';
}

void Angles(std::ostream& o, const std::array<float, 5>& a, const std::string& unit) {
    static const char* const labels[5] = {"      ANGLE_PHI: ", "      ANGLE_CHI: ", "    ANGLE_OMEGA: ",
                                          "    ANGLE_GAMMA: ", "      ANGLE_PSI: "};
    for (int i = 0; i < 5; ++i) o << labels[i] << Fmt_F(a[std::size_t(i)], 14, 3) << unit << '\n';
}

// A template because both the single-crystal and the powder record carry these fields. It ends
// with the heading of the counts, so it has to come last before the rows of counts.
template <class Numor>
void Counts_Summary(std::ostream& o, const Numor& num) {
    o << "  Calc. angl. type: " << Fmt_I(num.Calc_Angle_Type, 6) << '\n';
    o << "  Principal  angle: " << Fmt_I(num.Principal_Angle, 6) << '\n';
    o << "  Number of frames: " << Fmt_I(num.N_Frames, 6) << '\n';
    o << "  Number of angles: " << Fmt_I(num.N_Angles, 6) << '\n';
    o << "  Number of pixels: " << Fmt_I(num.N_Pixels, 6) << '\n';
    o << " \n  Profile with all counts in detector: \n";
}

}  // namespace

// A null stream means standard output. The angle unit comes from the current instrument, not from
// the record, so the listing depends on which instrument is set at the call.
void Write_SXTAL_Numor_Info(const SXTAL_Numor& num, std::ostream* out) {
    std::ostream& o = out ? *out : std::cout;
    Opening(o, num.Numor, num.Instrument);
    o << "         HEADER: " << LTCX_Text::Trimmed(num.Header) << '\n';
    o << "          TITLE: " << LTCX_Text::Trimmed(num.Title) << '\n';
    o << "      INTRUMENT: " << LTCX_Text::Trimmed(num.Instrument) << '\n';
    o << "      SCAN_TYPE: " << LTCX_Text::Trimmed(num.Scan_Type) << '\n';
    o << "      HKL(Min.): " << F3(num.HKL_Min) << '\n';
    o << "      HKL(Max.): " << F3(num.HKL_Max) << '\n';
    Scans(o, num.Scans, Scan_Unit(num));
    Conditions(o, num.Conditions);
    Orientation(o, num.UB);
}

void Write_SXTAL_Numor_Full(const SXTAL_Numor& num, std::ostream* out) {
    std::ostream& o = out ? *out : std::cout;
    Opening(o, num.Numor, num.Instrument);
    Texts(o, num);
    o << "  COUPLING_FACT: " << Fmt_F(num.Coupling_Factor, 8, 3) << '\n';
    o << "      HKL(Min.): " << F3(num.HKL_Min) << '\n';
    o << "      HKL(Max.): " << F3(num.HKL_Max) << '\n';
    o << "      DELTA-hkl: " << F3(num.Delta_HKL) << '\n';
    // The angles keep the instrument's unit even for a phi scan; only the scan values go through
    // Scan_Unit and may change to r.l.u.
    const std::string unit = " " + Fixed_Text(Instrm_Data.Current_Instrm.Angl_Units, 4);
    Angles(o, num.Angles, unit);
    Scans(o, num.Scans, Scan_Unit(num));
    o << "         PRESET: " << Fmt_F(num.Preset, 14, 3) << '\n';
    Conditions(o, num.Conditions);
    Orientation(o, num.UB);
    Counts_Summary(o, num);
    // Only the frames the record holds (a selection of a VR9 numor holds
    // fewer than the file); an angle the frame lacks is written as 0.
    const auto& pf = num.Per_Frame_Values;
    // With 50 frames in the header and 3 selected, the tables have 3 columns and k runs to 3. So k
    // is a position in the selection, not the frame's number in the file. Without counts, pf.cols
    // stands in and sets no further limit.
    const int frames = std::min({num.N_Frames, pf.cols, num.Counts.Allocated() ? num.Counts.cols : pf.cols});
    // The table has N_Angles + 3 rows: with one angle there are 4, and row(5, k) gives 0 instead
    // of reading past the end.
    auto row = [&](int r, int k) { return r <= pf.rows ? pf(r, k) : 0.0f; };
    for (int k = 1; k <= frames; ++k) {
        float sum = 0;
        if (num.Counts.Allocated())
            for (float c : num.Counts.Column(k)) sum += c;
        // Time, monitor and the first two angles come first; then the total stored in the file
        // (row 3) stands beside the sum just taken over the pixels.
        o << Fmt_F(row(1, k), 12, 2) << Fmt_F(row(2, k), 12, 2) << Fmt_F(row(4, k), 12, 2) << Fmt_F(row(5, k), 12, 2)
          << Fmt_I(Nearest(row(3, k)), 8) << Fmt_I(Nearest(sum), 8) << '\n';
    }
}

void Write_Powder_Numor_Full(const Powder_Numor& num, std::ostream* out) {
    std::ostream& o = out ? *out : std::cout;
    Opening(o, num.Numor, num.Instrument);
    Texts(o, num);
    Angles(o, num.Angles, "");
    Scans(o, num.Scans, "");
    o << "      MONITOR: " << Fmt_F(num.Monitor, 14, 3) << '\n';
    // The record holds seconds; the label promises minutes.
    o << "    TIME(min): " << Fmt_F(num.Time / 60.0f, 14, 3) << '\n';
    Conditions(o, num.Conditions);
    o << " \n";
    Counts_Summary(o, num);
    // Without a table of counts the listing stops after the profile heading.
    if (!num.Counts.Allocated()) return;
    for (int j = 1; j <= std::min(num.N_Frames, num.Counts.cols); ++j) {
        int on_line = 0;
        for (float c : num.Counts.Column(j)) {
            o << Fmt_I(Nearest(c), 8);
            // Ten fields of 8 columns fill a line of 80 characters.
            if (++on_line == 10) o << '\n', on_line = 0;
        }
        // Closes a partly filled line, so each frame starts on a new one: 23 counts give lines of
        // 10, 10 and 3, while 20 give two lines and no empty third.
        if (on_line) o << '\n';
    }
}

// Copies one column of Counts into a table the caller has already sized, indexed (horizontal,
// vertical) from 1. All checks come before the first write, so a refused call leaves the image
// untouched. For a selection of frames, frame is the position in that selection.
bool Get_Frame_Image(int frame, int orientation, const SXTAL_Numor& num, Real_Table& image,
                     std::optional<bool> weight) {
    Init_Err_InstrmData();
    const Diffractometer_Type& d = Instrm_Data.Current_Instrm;
    const int nh = d.Np_Horiz, nv = d.Np_Vert;
    const bool weighted = weight.value_or(false);
    if (frame < 1 || frame > num.Counts.cols)
        return Report(" Frame " + std::to_string(frame) + " is not among the frames of the numor");
    // The product is taken in long long so that large dimensions cannot overflow int before the
    // comparison.
    if (nh < 0 || nv < 0 || (long long)nh * nv > num.Counts.rows)
        return Report(" The frame holds fewer pixels than the detector of the current instrument");
    if (image.rows < nh || image.cols < nv)
        return Report(" The image is smaller than the detector of the current instrument");
    // The efficiencies must cover the whole image, not just the detector, because the weighting
    // loop below runs over every cell of the image.
    if (weighted && (d.Alphas.rows < image.rows || d.Alphas.cols < image.cols))
        return Report(" No efficiencies of the detector's pixels for weighting the image");
    const auto c = num.Counts.Column(frame);
    // c(k) from 1, as the layouts number the pixels.
    auto at = [&](long long k) { return c[std::size_t(k - 1)]; };
    for (int i = 1; i <= nv; ++i)
        for (int j = 1; j <= nh; ++j) switch (orientation) {
                // The horizontal index runs fastest. With nh = 4 and nv = 3, the cell j = 2, i = 3
                // takes pixel 2 * 4 + 2 = 10.
                case 1:
                case 2: image(j, i) = at((long long)(i - 1) * nh + j); break;
                // The vertical index runs fastest, starting from the last horizontal position: the
                // same cell takes pixel (4 - 2) * 3 + 3 = 9.
                case 3: image(j, i) = at((long long)(nh - j) * nv + i); break;
                // The layout of case 1 counted from the far end: the same cell takes pixel 13 - 10
                // = 3.
                case 4: image(j, i) = at((long long)nh * nv + 1 - ((long long)(i - 1) * nh + j)); break;
                default: break;
            }
    if (weighted)
        for (int i = 1; i <= image.cols; ++i)
            for (int j = 1; j <= image.rows; ++j) image(j, i) *= d.Alphas(j, i);
    return true;
}

}  // namespace LTCX_Vintor_Instrm_Data
