// The .pik file of the embedded fits: the reader of both layouts and the
// time-of-flight writer (the constant-wavelength one is beside its fit).
#include <cmath>
#include <fstream>
#include <type_traits>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/number_text.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"

namespace Spectrel2006 {

namespace fs = std::filesystem;
using LTCX_Format::Fmt_E;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;

namespace {

// Free-format values from the start of a line (the text after them, such
// as the labels of the global lines, is not read).
template <class... T>
bool Line_Values(const std::string& line, T&... values) {
    // The position is shared by the calls of next, so each value is read from where the previous
    // one ended.
    std::size_t pos = 0;
    auto next = [&](auto& v) {
        while (pos < line.size() && LTCX_Lines::Is_List_Separator(line[pos])) ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && !LTCX_Lines::Is_List_Separator(line[pos])) ++pos;
        const std::string_view word = std::string_view(line).substr(start, pos - start);
        if (start == pos) return false;
        if constexpr (std::is_integral_v<std::remove_reference_t<decltype(v)>>) {
            // A count or a code is a whole number: 1E-45 or 2.5 is none.
            double d = 0;
            return LTCX_Lines::List_Value(word, d) && d == std::trunc(d) && LTCX_Lines::List_Value(word, v);
        }
        return LTCX_Lines::List_Value(word, v);
    };
    // Values are read from left to right and the first missing or unreadable one stops the rest.
    // Those before it have already been stored, those after it keep what they held.
    return (next(values) && ...);
}

}  // namespace

// Ten fields of six columns, in the order in which Read_Pik_File takes them after the two range
// values. A change of order here has to be made there as well.
std::string Pik_Count_Fields(const Fit_Selection& f, int nb, int np) {
    const auto& c = f.Fit_Conditions;
    return Fmt_I(nb, 6) + Fmt_I(np, 6) + Fmt_I(c.maxfun, 6) + Fmt_I(0, 6) + Fmt_I(0, 6) + Fmt_I(0, 6) +
           Fmt_I(c.weighting, 6) + Fmt_I(c.corrmax, 6) + Fmt_I(c.constr ? 1 : 0, 6) + LTCX_Format::Fmt_Count(c.boxp, 6);
}

// Passes over lines whose first character after trimming is '!' and cuts the others to 150
// characters. A blank line counts as data: it can serve as an empty title, but where numbers are
// expected Line_Values then fails. False means the input has ended.
bool Next_Data_Line(LTCX_Lines::Data_Lines& in, std::string& line) {
    std::string raw;
    while (in.Get(raw)) {
        line = Trim(raw);
        if (line.size() > 150) line.resize(150);
        if (line.empty() || line[0] != '!') return true;
    }
    return false;
}

// Reads the title, the layout, the conditions, the global parameters, the background and the
// peaks, in that fixed order. Values go into s.fit as they are read, so after a failure it holds
// those taken up to the failing line. Pik_Integrated is set only once the whole file has been
// read.
bool Read_Pik_File(Kit& kit, S_State& s, const fs::path& path) {
    Fit_Selection& f = s.fit;
    const std::string name = path.string();
    std::ifstream file(path);
    if (!file) {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "ERROR opening the file: " + Trim(name));
        return false;
    }
    LTCX_Lines::Data_Lines in(file, Trim(name));
    std::string line;
    auto fail = [&](const std::string& text) {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, text + in.Where());
        return false;
    };
    if (!Next_Data_Line(in, line)) return fail("  => Error in pik input file at reading TITLE !");
    f.Fit_Title = line;
    // The line after the title is fetched directly, because it starts with '!' in the files
    // written here and Next_Data_Line would skip it.
    std::string header;
    // A file that ends after its title has no layout to read.
    if (!in.Get(header)) return fail(" => End of pik-file at reading, title in file: " + Trim(name));
    // Only this text marks the constant-wavelength layout; a header with anything else, such as
    // TOF_init, is read as time-of-flight.
    const bool cw = header.find("Ang_init") != std::string::npos;
    int nbac = 0, npeak = 0, ncyc = 0, unused1 = 0, inst = 0, unused2 = 0, weight = 0, corr = 0, constr = 0;
    float xi = 0, xf = 0, box = 0;
    if (!Next_Data_Line(in, line) ||
        !Line_Values(line, xi, xf, nbac, npeak, ncyc, unused1, inst, unused2, weight, corr, constr, box))
        return fail(" => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc ! ");
    auto& c = f.Fit_Conditions;
    f.x_ini = xi;
    f.x_fin = xf;
    c.maxfun = ncyc;
    f.Fit_Cycles = ncyc;
    f.Fit_Inst = inst;
    c.weighting = weight;
    // A value below 1 becomes 50: 0 gives 50, while 30 stays 30.
    c.corrmax = corr < 1 ? 50 : corr;
    if (constr != 0) c.constr = true;
    c.boxp = box;
    if (cw) {
        if (!Next_Data_Line(in, line) || !Line_Values(line, f.Fit_Lambda[0], f.Fit_Lambda[1]))
            return fail(" => Error at reading: Lambda1,Lambda2 or d2tof ! ");
    } else {
        if (!Next_Data_Line(in, line) || !Line_Values(line, f.Fit_D2TOF))
            return fail(" => Error at reading: Lambda1,Lambda2 or d2tof ! ");
    }
    // Both counts are checked before they are stored or used as loop limits. A negative nbac would
    // also turn into a huge size when the vectors below are created.
    if (nbac > 120 || nbac < 0) return fail(" => Error: too many background parameters ! ");
    // The peak table holds 400 entries.
    if (npeak > Max_Fit_Peaks || npeak < 0) return fail(" => Error: too many peaks ! ");
    f.Fit_Background_Count = nbac;
    f.Fit_Peak_Count = npeak;
    // These three lines, the intensity ratio and two asymmetry parameters with their flags, exist
    // only in the constant-wavelength layout. The six global parameters that follow are in both.
    if (cw) {
        if (!Next_Data_Line(in, line) || !Line_Values(line, f.Fit_Ka_Ratio, f.Fit_Ka_Ratio_Refine))
            return fail(" => Error at reading Ka2/Ka1 ratio: " + line);
        for (int k = 0; k < 2; ++k)
            if (!Next_Data_Line(in, line) ||
                !Line_Values(line, f.Fit_Asym[std::size_t(k)], f.Fit_Asym_Refine[std::size_t(k)]))
                return fail(" => Error at reading asymmetry parameter: " + line);
    }
    for (int k = 0; k < 6; ++k)
        if (!Next_Data_Line(in, line) ||
            !Line_Values(line, f.Fit_Shape[std::size_t(k)], f.Fit_Shape_Refine[std::size_t(k)]))
            return fail(" => Error at reading global parameter: " + line);
    for (int k = 0; k < nbac; ++k) {
        XY_Point& b = f.Fit_Background[std::size_t(k)];
        if (!Next_Data_Line(in, line) || !Line_Values(line, b.x, b.y, f.Fit_Background_Refine[std::size_t(k)]))
            return fail(" => Error at reading background parameter: " + line);
    }
    f.Picked_Background_Count = nbac;
    if (nbac >= 1) {
        // The range is widened to take in the outer background points, never narrowed: x_ini 20
        // with a first point at 18 becomes 18, while a first point at 22 leaves 20.
        f.x_ini = std::min(f.x_ini, f.Fit_Background[0].x);
        f.x_fin = std::max(f.x_fin, f.Fit_Background[std::size_t(nbac - 1)].x);
        // The line of the range is that of the file's end points, and the
        // points stand as the file gives them.
        f.bkg_ini = f.Fit_Background[0].y;
        f.bkg_fin = f.Fit_Background[std::size_t(nbac - 1)].y;
        f.ini_placed = f.fin_placed = true;
        f.Fit_Background_Read = true;
    }
    // Fit_Background_At takes positions and heights as separate lists, so the points are split
    // once here for use by every peak.
    std::vector<float> xs(static_cast<std::size_t>(nbac)), heights(static_cast<std::size_t>(nbac));
    for (int q = 0; q < nbac; ++q) xs[std::size_t(q)] = f.Fit_Background[std::size_t(q)].x;
    for (int q = 0; q < nbac; ++q) heights[std::size_t(q)] = f.Fit_Background[std::size_t(q)].y;
    for (int j = 0; j < npeak; ++j) {
        Fit_Peak& p = f.Fit_Peaks[std::size_t(j)];
        auto& r = p.refine;
        // Constant-wavelength peaks have four values and four flags, time-of-flight ones six and
        // six. The flags follow the order of the values on the line, so r[2] belongs to
        // shift_width in both layouts.
        const bool ok = Next_Data_Line(in, line) &&
                        (cw ? Line_Values(line, p.position, p.intensity, p.shift_width, p.shift_eta, r[0], r[1], r[2], r[3])
                            : Line_Values(line, p.position, p.intensity, p.shift_width, p.shift_alpha, p.shift_beta,
                                          p.shift_eta, r[0], r[1], r[2], r[3], r[4], r[5]));
        if (!ok) return fail(" => Error at reading peak parameter: " + line);
        p.selected = 1;
        // The file's peaks are the picked ones, on the background they sit on.
        int k = 0;
        float t = 0.0f;
        const float under = Fit_Background_At(xs, heights, p.position, k, t);
        f.Picked_Peaks[std::size_t(j)] = {p.position, under, under};
    }
    f.Picked_Peak_Count = npeak;
    f.Pik_Integrated = true;
    return true;
}

// Finds a name that is not yet taken, without creating the file: for base "run" it tries run.pik,
// run_01.pik and so on to run_99.pik, then run_100.pik.
std::string Pik_File_Name_TOF(std::string_view base) {
    std::string name = std::string(base) + ".pik";
    // Two digits as long as they hold, then as many as the number needs.
    for (int n = 1; fs::exists(name); ++n)
        name = std::string(base) + "_" + (n < 100 ? Fmt_I(n, 2, 2) : std::to_string(n)) + ".pik";
    return name;
}

// Writes the layout that Read_Pik_File reads as time-of-flight. v holds six global parameters,
// then nb background heights, then six values for each of the np peaks, with code in the same
// order as pv; both must therefore have at least 6 + nb + 6 * np entries. why is set only when
// false is returned.
bool Write_Pik_TOF(const S_State& s, const LSQ_State_Vector& v, int np, const fs::path& path, std::string& why) {
    const Fit_Selection& f = s.fit;
    const int nb = f.Fit_Background_Count;
    LTCX_Files::Output_File out(path);
    if (!out) {
        why = out.Error();
        return false;
    }
    std::ostream& o = out.Stream();
    // The figures that give back every float the fit holds.
    const auto Field = LTCX_String_Utilities::Float_Field_Text;
    o << Trim_Right(s.store.nperfiles >= 1 ? s.store.data[0]->title : std::string()) << '\n';
    // This must stay directly below the title, since the reader decides the layout from the second
    // line. The other lines starting with '!' are skipped when read.
    o << "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent " << '\n';
    o << Field(f.x_ini, 15, 4) << Field(f.x_fin, 15, 4) << Pik_Count_Fields(f, nb, np) << '\n';
    o << Field(s.peakfit.Dtt1, 14, 6) << "  <=  d to T.O.F. coefficient" << '\n';
    o << "!  Global Profile Parameters:" << '\n';
    static const char* const labels[6] = {" <= Global-Alpha &  Flag ", " <= Global-Beta  &       ",
                                          " <= Sig-2        &       ", " <= Sig-1        &       ",
                                          " <= Sig-0        &       ", " <= Eta          &       "};
    for (int k = 0; k < 6; ++k)
        o << Field(v.pv[std::size_t(k)], 14, 4) << Fmt_X(4) << Fmt_I(v.code[std::size_t(k)], 2) << Fmt_X(5) << labels[k]
          << '\n';
    o << "!  Background Parameters:" << '\n' << "!       TOF        Background   Flag " << '\n';
    // The positions come from the selection but the heights from v, where the background follows
    // the six global parameters.
    for (int k = 0; k < nb; ++k)
        o << Field(f.Fit_Background[std::size_t(k)].x, 14, 4) << Field(v.pv[std::size_t(6 + k)], 14, 4)
          << Fmt_I(v.code[std::size_t(6 + k)], 6) << '\n';
    o << "!  Reflection Parameters:" << '\n'
      << "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta    Shift-eta   Flags" << '\n';
    for (int j = 0; j < np; ++j) {
        // Start of peak j in v. With three background points, the peak with j 2 begins at 6 + 3 +
        // 12 = 21.
        const std::size_t b = std::size_t(6 + nb + 6 * j);
        for (int q = 0; q < 6; ++q) o << Field(v.pv[b + std::size_t(q)], 14, 4);
        o << Fmt_X(2);
        // Each flag has two columns, so it must stay a single digit for a blank to separate it
        // from its neighbour when the line is read back.
        for (int q = 0; q < 6; ++q) o << Fmt_I(v.code[b + std::size_t(q)], 2);
        o << '\n';
    }
    o << "!  Chi2 = " << Fmt_E(s.peakfit.Fit_Chi2, 14, 6) << '\n';
    // The single writes above are not checked one by one; the result of Commit decides whether the
    // file counts as written.
    if (!out.Commit()) {
        why = out.Error();
        return false;
    }
    return true;
}

}  // namespace Spectrel2006
