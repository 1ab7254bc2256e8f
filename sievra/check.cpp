// The run: conditions, good reflections, the test of every space group of
// the crystal system against the absences, and the two rankings.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "crystal/cell.hpp"
#include "crystal/reflection_generation.hpp"
#include "crystal/reflections.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/sorting.hpp"
#include "math/string_utilities.hpp"
#include "sievra/sievra.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "math/ascii.hpp"

namespace Sievra {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_UI::Kit;
namespace Sym = LTCX_Crystallographic_Symmetry;
namespace Refl = LTCX_Reflections_Utilities;
namespace Tab = LTCX_Symmetry_Tables;

namespace {

std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }
std::string Left(std::string_view s) {
    const auto a = s.find_first_not_of(' ');
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a));
}

// Every line of the run goes to the Info Window (trimmed) and, where asked,
// to the report.
struct Run_Output {
    // Held by reference: the kit, the state and the report's stream must outlive this object.
    Kit& kit;
    Sievra_State& s;
    std::ofstream& file;
    void Window(std::string_view line) {
        LTCX_Message_Windows::Write_Info_Window(kit, s.messages, Trim(line), s.messages.Info_Window_Open ? 0 : 1);
    }
    void File(std::string_view line) { file << line << '\n'; }
    void Both(std::string_view line) {
        Window(line);
        File(line);
    }
};

const char* const Banner[7] = {
    "   ----------------------------------------------------------------------- ",
    "     PROGRAM SIEVRA: attempt to select the possible space groups from ",
    "                          an experimental Powder Diffraction Pattern       ",
    "                          or a single crystal list of structure factors    ",
    "   ----------------------------------------------------------------------- ",
    "                          Version 0.01, built on the Latticore library",
    "   ----------------------------------------------------------------------- "};

std::string Reflection_Line(const Sievra_Reflections& r, std::size_t i, bool powder) {
    std::string l = "    " + Fmt_I(r.hkl[i][0], 4) + Fmt_I(r.hkl[i][1], 4) + Fmt_I(r.hkl[i][2], 4) +
                    LTCX_Format::Fmt_F_Wide(r.intensity[i], 12, 4) + LTCX_Format::Fmt_F_Wide(r.sigma[i], 12, 4);
    if (powder) l += Fmt_F(r.two_theta[i], 12, 4) + Fmt_F(r.fwhm[i], 12, 4);
    return l + Fmt_I(r.good[i], 4);
}

// Takes a 1-based record number and builds the group from the record's Hall symbol. Success is
// read from the library's shared error flag, so it must be tested straight after the call; on
// false, g is not to be used.
bool Build_Record_Group(int record, Sym::Space_Group_Type& g) {
    Sym::Set_SpaceGroup(Trim(Tab::Spgr_Info[std::size_t(record - 1)].Hall_Symbol), g, {}, std::nullopt, "HAL");
    return !Sym::ERR_Symm;
}

// The table symbol with its first character as stored, the rest lower case.
std::string Shown_Symbol(std::string_view hm) {
    std::string t = LTCX_Text::Fixed_Text(Left(hm), 12);
    for (std::size_t k = 1; k < t.size(); ++k) t[k] = LTCX_Ascii::Lower(t[k]);
    return t;
}

}  // namespace

// Empties the lists as well as reserving room, so a list can be filled anew without leftovers from
// an earlier reading.
void Sievra_Reflections::Reserve(std::size_t n) {
    count = 0;
    largest = 0;
    for (auto* v : {&intensity, &sigma, &two_theta, &fwhm}) {
        v->clear();
        v->reserve(n);
    }
    hkl.clear();
    hkl.reserve(n);
    good.clear();
    good.reserve(n);
}

// Appends to all six arrays together, which keeps them the same length as count; the other
// functions index them in parallel. The good flag starts at 0 until Mark_Good_Reflections sets it,
// and largest is left to the caller.
void Sievra_Reflections::Add(const std::array<int, 3>& h, float i, float s, float tt, float w) {
    hkl.push_back(h);
    intensity.push_back(i);
    sigma.push_back(s);
    two_theta.push_back(tt);
    fwhm.push_back(w);
    good.push_back(0);
    ++count;
}

// Gives the 1-based, inclusive range of table records for a crystal system. The letter must be a
// capital. An unknown one leaves a blank name and the range 1 to 0, over which Test_Space_Groups
// makes no pass.
void System_Range(char letter, std::string& name, int& first, int& last) {
    struct Row {
        char letter;
        const char* name;
        int first, last;
    };
    static constexpr Row rows[] = {{'M', "Monoclinic", 15, 162},  {'O', "Orthorhombic", 163, 409},
                                   {'T', "Tetragonal", 410, 494}, {'R', "Trigonal", 495, 526},
                                   {'H', "Hexagonal", 527, 553},  {'C', "Cubic", 554, 612}};
    name = std::string(12, ' ');
    first = 1, last = 0;
    for (const Row& r : rows)
        if (r.letter == letter) {
            name = LTCX_Text::Fixed_Text(r.name, 12);
            first = r.first, last = r.last;
        }
}

// Resets and sets the good flags and returns how many reflections passed. In a powder list good
// means separated from both neighbours; in a single-crystal list it means strong against its
// sigma. A null lines pointer skips the listing, and an empty list returns before element 0 is
// touched.
int Mark_Good_Reflections(const Sievra_Settings& st, Sievra_Reflections& r, std::vector<std::string>* lines) {
    const std::size_t n = std::size_t(r.count);
    if (n == 0) return 0;
    std::fill(r.good.begin(), r.good.end(), short(0));
    r.good[0] = 1;
    int good = 0;
    if (st.powder) {
        if (lines) lines->push_back("       h   k   l   Intensity       Sigma      2theta       FWHM  Good?");
        // The first powder reflection has no left neighbour to compare with and counts as good
        // untested.
        ++good;
        if (lines) lines->push_back(Reflection_Line(r, 0, true));
        // Without an inner reflection there is nothing to compare; this also keeps the i - 1 and i
        // + 1 below within the arrays.
        if (n < 3) return good;
        for (std::size_t i = 1; i + 1 < n; ++i) {
            // The needed separation is the factor times the mean width of the three peaks. With
            // factor 1.5 and widths of 0.1, w is 0.15: a peak at 20.2 between 20.0 and 20.3 clears
            // the left one (20.05 > 20.0) but not the right one (20.15 < 20.2), so it is not good.
            const float w = st.fwhm_factor * (r.fwhm[i - 1] + r.fwhm[i] + r.fwhm[i + 1]) / 3.0f;
            if (r.two_theta[i] - w > r.two_theta[i - 1] && r.two_theta[i + 1] - w > r.two_theta[i]) {
                r.good[i] = 1;
                ++good;
            }
            if (lines) lines->push_back(Reflection_Line(r, i, true));
        }
        return good;
    }
    if (lines) lines->push_back("       h   k   l   Intensity       Sigma    Goodness(1: good) ");
    for (std::size_t i = 0; i < n; ++i) {
        // Strictly greater, so a reflection of zero intensity and zero sigma is not good.
        if (r.intensity[i] > st.n_sigma * r.sigma[i]) {
            r.good[i] = 1;
            ++good;
        }
        if (lines) lines->push_back(Reflection_Line(r, i, false));
    }
    return good;
}

// Fills c with the groups in the record range that no reflection contradicts, each with its count
// of confirmed absences. The good flags must have been set by Mark_Good_Reflections, and T is on
// the scale of the intensities. Peak counts stay 0 here; the powder ranking fills them in.
void Test_Space_Groups(const Sievra_Settings& st, const Sievra_Reflections& r, float T, int first, int last,
                       Group_Candidates& c) {
    c.list.clear();
    if (Tab::Spgr_Info.empty()) Tab::Set_Spgr_Info();
    Sym::Space_Group_Type g;
    for (int k = std::max(first, 1); k <= last && k <= int(Tab::Spgr_Info.size()); ++k) {
        const Tab::Spgr_Info_Type& row = Tab::Spgr_Info[std::size_t(k - 1)];
        // One accepted record stands for its group number, so further settings of it are skipped.
        // A rejected record is not in the list, so another setting of the same number still gets
        // its test.
        const bool seen = std::any_of(c.list.begin(), c.list.end(), [&](const Group_Candidate& x) {
            return Tab::Spgr_Info[std::size_t(x.record - 1)].IT_Number == row.IT_Number;
        });
        if (seen) continue;
        // A symbol that does not begin with P counts as centred, R lattices included.
        if (Left(row.HM_Symbol).rfind('P', 0) != 0 && !st.centred_allowed) continue;
        if (!Build_Record_Group(k, g)) continue;
        int absences = 0;
        bool rejected = false;
        for (std::size_t i = 0; i < std::size_t(r.count) && !rejected; ++i) {
            // The intensity of an overlapped powder peak may belong to its neighbour, so it can
            // neither support nor reject a group.
            if (st.powder && !r.good[i]) continue;
            // Reflections the group allows say nothing against it, whether strong or weak.
            if (!Refl::Hkl_Absenti(r.hkl[i], g)) continue;
            const float I = r.intensity[i];
            if (!st.powder && !r.good[i]) {
                // A single-crystal reflection within its noise counts as absent without a look at
                // T, so a large but uncertain intensity does not reject the group.
                ++absences;
            } else if (I < T) {
                ++absences;
            } else if (I > T) {
                // One clearly observed reflection where the group forbids it is enough, however
                // many absences agree. With T = 30, an intensity of 0.2 adds an absence and one of
                // 250 ends the test.
                rejected = true;
            }
        }
        // A group with no absences at all is kept too, since nothing contradicts it.
        if (!rejected) c.list.push_back({k, absences, 0});
    }
}

// Checks the input, opens the report, reads and marks the reflections, tests the groups and writes
// the ranking. Refusals before the report is opened return directly; from then on each exit goes
// through finish, so the report holds what was written up to that point.
void Check_Space_Groups(Kit& kit, Sievra_State& s) {
    Sievra_Settings& st = s.settings;
    namespace MW = LTCX_Message_Windows;
    // Every refusal here ends the run in error: no ranking was made.
    const auto fail = [&](const std::string& message) {
        MW::Show_Error_Message(kit, s.messages, message);
        st.error_flag = 1;
    };
    std::string name = Trim(st.reflection_file);
    if (!st.cif_chosen && LTCX_String_Utilities::File_Extension(name).empty()) name += ".hkl";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) {
        // The place is mentioned only while the file name is still the one read there; a name
        // changed since then did not come from it.
        const bool named = !st.reflection_file_place.empty() && Trim(st.reflection_file) == st.reflection_file_named;
        const std::string where = named ? " (named in " + st.reflection_file_place + ")" : std::string();
        const std::string why = LTCX_Text_Files::Missing_Or_Kind(LTCX_Files::To_Path(name), "");
        if (!why.empty()) return fail("The reflection file " + LTCX_Files::Whole_Path(name) + " " + why + where);
        return fail("Sorry, not found the reflection file " + LTCX_Files::Whole_Path(name) + where);
    }
    // A blank code would name the report ".spg".
    if (Trim(st.code).empty())
        return fail("The code of the job is blank: give a CodeFile for the report");
    LTCX_Files::Output_File report(Trim(st.code) + ".spg");
    if (!report) return fail(report.Error());
    Run_Output out{kit, s, report.Stream()};
    // Commits the report; a failure to do so is shown and marks the run as failed, even after a
    // complete ranking.
    auto finish = [&] {
        if (!report.Commit()) fail(report.Error());
    };

    Sievra_Reflections r;
    std::string error;
    if (!Read_Reflection_File(name, st, r, error)) {
        fail(error);
        return finish();
    }
    // An empty list is a file that gave nothing, not a crystal to re-measure.
    if (r.count == 0) {
        fail("The reflection file " + LTCX_Files::Whole_Path(name) + " holds no reflection that reads in its format");
        return finish();
    }
    std::string system;
    int first = 0, last = 0;
    // Upper case because System_Range compares with capital letters only.
    System_Range(LTCX_Ascii::Upper(st.crystal_system), system, first, last);

    // The conditions.
    out.Window("    ");
    for (const char* b : Banner) out.Both(b);
    out.Both("    ");
    out.Both("   Conditions: ");
    // Window and file may take different values: the system's name is trimmed for the window and
    // keeps its padding in the file.
    auto condition = [&](std::string_view label, std::string_view window_value, std::string_view file_value) {
        out.Window(std::string(label) + std::string(window_value));
        out.File(std::string(label) + std::string(file_value));
    };
    condition("                Input hkl-file      : ", name, name);
    condition("                Crystal System      : ", Trim(system), system);
    condition("                Check centred cells?: ", std::string(1, st.centring), std::string(1, st.centring));
    if (st.powder) {
        out.Both("                Maximum angle       : " + Fmt_F(st.max_angle, 8, 4));
        out.Both("                Number of FWHMs     : " + Fmt_F(st.fwhm_factor, 8, 4));
    }
    out.Both("                Threshold in %      : " + Fmt_F(st.threshold, 8, 2));
    out.Both("    ");
    out.Both(" => Title of the hkl file: " + Trim(st.title));
    out.Window("    ");
    out.File("");
    out.File(" => List of read reflections:");
    out.File("");

    // The listing has about a line per reflection and goes to the report only.
    std::vector<std::string> listing;
    const int good = Mark_Good_Reflections(st, r, &listing);
    for (const std::string& l : listing) out.File(l);
    if (good < 5) {
        // Back to the dialog with the report so far.
        const std::string why = st.powder ? "... diminish de value of DFW, now DFW= " + Fmt_F(st.fwhm_factor, 8, 4)
                                          : std::string("Humm..., re-measure your crystal! ");
        st.error_flag = 1;
        MW::Ask_Yes_No_Stop(kit, s.messages,
                            Trim("Too few GOOD reflections in " + LTCX_Files::Whole_Path(name) + ": " + std::to_string(good) + " of " +
                                 std::to_string(r.count) + "! \r\n" + why));
        return finish();
    }
    // The threshold is a percentage of the strongest reflection: 3 % of 1000 gives T = 30.
    const float T = st.threshold * 0.01f * r.largest;

    // A powder ranking needs a wavelength and a cell.
    LTCX_Crystal_Metrics::Cell_Type cell;
    if (st.powder) {
        // Written as a negation so that a NaN is refused along with zero and negative values; the
        // wavelength is a divisor below.
        if (!(st.wavelength > 0)) {
            fail("The wavelength must be positive to rank the groups of a powder list");
            return finish();
        }
        // The error state is shared by the library's calls, so it is cleared first; an old error
        // would otherwise refuse a valid cell.
        LTCX_Crystal_Metrics::Init_Err_Crys();
        if (!LTCX_Crystal_Metrics::Set_Crystal_Cell(st.lengths, st.angles, cell) || LTCX_Crystal_Metrics::ERR_Crys ||
            !(cell.volume > 0)) {
            fail("The cell parameters do not give a cell: " + Trim(LTCX_Crystal_Metrics::ERR_Crys_Mess));
            return finish();
        }
    }

    Group_Candidates c;
    Test_Space_Groups(st, r, T, first, last, c);
    const int n = int(c.list.size());
    out.Window("   ");
    out.File("");
    // The last figure is the size of the record range, 612 - 554 + 1 = 59 for cubic, including
    // records the test passed over. The max keeps it at 0 for an unknown system.
    for (const std::string& l :
         {" => Number of good reflections  : " + Fmt_I(good, 5), "    Maximum intensity           : " + LTCX_Format::Fmt_F_Wide(r.largest, 12, 4),
          "    Minimum (for observed)      : " + LTCX_Format::Fmt_F_Wide(T, 12, 4),
          "    Number of Space Group tested: " + Fmt_I(std::max(last - first + 1, 0), 3)})
        out.Both(l);
    out.Window("   ");
    out.Window("   ");
    out.File("");
    out.Both(" => LIST OF POSSIBLE SPACE GROUPS, a total of " + Fmt_I(n, 3) + " groups are possible");
    const std::string dashes = "     ---------------------------------------------------------------------";
    out.Both(dashes);
    out.Both(st.powder ? "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol         Merit "
                       : "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol       Absences");
    out.Both(dashes);

    auto line = [&](const Group_Candidate& x, std::string tail) {
        const Tab::Spgr_Info_Type& row = Tab::Spgr_Info[std::size_t(x.record - 1)];
        out.Both(Fmt_I(row.IT_Number, 10) + std::string(19, ' ') + Shown_Symbol(row.HM_Symbol) + std::string(10, ' ') +
                 LTCX_Text::Fixed_Text(row.Hall_Symbol, 16) + tail);
    };
    std::vector<int> key(static_cast<std::size_t>(n)), order(static_cast<std::size_t>(n));
    if (st.powder) {
        // The angle limit is in 2theta, so half of it, in radians, gives the limit in
        // sin(theta)/lambda. For 60 degrees and a wavelength of 1.5 this is 0.5 / 1.5 = 0.333.
        const float smax = float(std::sin(0.5 * st.max_angle * std::acos(-1.0) / 180.0) / st.wavelength);
        int D = 0;
        Sym::Space_Group_Type g;
        std::vector<Refl::Reflect_Type> list;
        for (Group_Candidate& x : c.list) {
            Build_Record_Group(x.record, g);
            // An estimate of the reflection count, used to size the list before generation; the
            // added 0.1 leaves room beyond the limit really used.
            const int m = Refl::Get_Maxnumref(smax + 0.1f, cell.volume, std::nullopt, g.Multiplicity);
            list.assign(std::size_t(std::max(m, 1)), Refl::Reflect_Type{});
            int num = 0;
            Refl::Hkl_Uni_Reflect(cell, g, true, {0.01f, smax, 's'}, num, list);
            // Starting at 1 keeps the merit's divisor from being zero when no reflection is
            // generated.
            x.distinct_peaks = 1;
            // Reflections closer than 0.0001 in sin(theta)/lambda fall on one powder line and
            // count once. Comparing neighbours relies on the list being in ascending order.
            for (int j = 1; j < num; ++j)
                if (list[std::size_t(j)].SinTh_Lda - list[std::size_t(j - 1)].SinTh_Lda >= 0.0001f) ++x.distinct_peaks;
            D = std::max(D, x.distinct_peaks);
        }
        for (int k = 0; k < n; ++k) key[std::size_t(k)] = c.list[std::size_t(k)].distinct_peaks;
        // order receives 1-based positions, hence the - 1 where it is used.
        LTCX_Math_General::Sort_I(key, n, order);
        for (int k = 0; k < n; ++k) {
            const Group_Candidate& x = c.list[std::size_t(order[std::size_t(k)] - 1)];
            // The group predicting the most lines, D, gets merit 1.00, and fewer lines give more:
            // with D = 120, a group of 40 lines gets 3.00. Ascending line counts therefore print
            // the highest merit first.
            line(x, Fmt_F(float(D) / float(x.distinct_peaks), 8, 2));
        }
    } else {
        for (int k = 0; k < n; ++k) key[std::size_t(k)] = c.list[std::size_t(k)].absences;
        LTCX_Math_General::Sort_I(key, n, order);
        // Walked backwards, so the groups with the most confirmed absences come first.
        for (int k = n - 1; k >= 0; --k) {
            const Group_Candidate& x = c.list[std::size_t(order[std::size_t(k)] - 1)];
            line(x, Fmt_I(x.absences, 8));
        }
    }
    finish();
}

}  // namespace Sievra
