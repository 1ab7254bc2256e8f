// READ_IRF: the instrument resolution file of a pattern in its four layouts
// (constant wavelength or energy, time of flight, the tables of Res 4 and 8),
// read on the suite's keyword level of these files; what a keyword does to
// the job is this reader's own.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <istream>
#include <span>
#include <string>
#include <string_view>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "patterns/resolution_file.hpp"
#include "resolution/resolution.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"
#include "math/ascii.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;
namespace RF = LTCX_Resolution_File;
using RF::Keyword;
using RF::Keyword_Line;

namespace {

constexpr int IRF_Channel = 13;
constexpr std::size_t IRF_Line_Length = 132;
// Keywords are written in upper case.
constexpr RF::Match Irf_Match = RF::Match::Upper_Case;

bool Starts_With(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// The lines of the open file, counted where the job keeps them.
struct Irf_Reader {
    Job_State& job;
    RF::Lines lines;
    std::string name;
    std::ostream* echo = nullptr;
    int pattern = 1;

    bool Next(std::string& line) { return lines.Next(line); }
    bool Next_Keyword(Keyword_Line& l) { return RF::Next_Keyword_Line(lines, Irf_Match, l); }
    // The run's file-error flag with the file and the line in the message.
    bool Fail(std::string_view what) { return Fail_At(lines.Number(), what); }
    bool Fail_At(int line, std::string_view what) {
        std::string text =
            " => " + std::string(what) + " -> Resolution file: " + name + ", line " + std::to_string(line);
        job.run.RUN_ERROR = true;
        job.run.RUN_ERROR_TEXT = text;
        return false;
    }
    // A keyword line whose numbers do not read changes nothing; the
    // listing says which line was passed over.
    bool Values(const Keyword_Line& l, std::span<float> v) { return l.Values(v) || Skipped(l); }
    bool Values(const Keyword_Line& l, std::span<int> v) { return l.Values(v) || Skipped(l); }
    bool Skipped(const Keyword_Line& l) {
        WRITE_MESSAGE(job, " => The numbers of the " + std::string(RF::Name(l.key)) +
                               " line do not read: the line is skipped -> Resolution file: " + name + ", line " +
                               std::to_string(l.number));
        return false;
    }
};

// The first word of a text (blank-separated).
std::string_view First_Word(std::string_view text) {
    const std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const std::size_t e = text.find_first_of(" \t,", b);
    return text.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
}

void Size_Lists(Irf_Entry& e, int n) {
    e.N_List = n;
    for (std::vector<float>* c : {&e.List_X, &e.List_Sig2, &e.List_Gam, &e.List_Alf, &e.List_Bet, &e.List_Shift,
                                  &e.List_SL, &e.List_DL})
        c->assign(std::size_t(n), 0.0f);
}

// A table's count: a number of rows from 0 to N_IRF_LIST.
bool Check_Count(Irf_Reader& r, int n) {
    if (n >= 0 && n <= N_IRF_LIST) return true;
    return r.Fail("The look-up table has " + std::to_string(n) + " rows; from 0 to " + std::to_string(N_IRF_LIST) +
                  " are allowed");
}

// The rows of a table are taken between neighbours, found by a walk up its
// first column: a row below the one before it would leave the values
// between them to no row at all (no width, silently).
std::string Row_Value(float x) { return std::string(LTCX_Text::Stripped(LTCX_Format::Fmt_F(x, 14, 4))); }

// A row out of order is named at its own line (`row_lines`, one a row).
bool Check_Ascending(Irf_Reader& r, const std::vector<float>& x, int n, std::string_view what,
                     const std::vector<int>& row_lines) {
    for (int i = 1; i < n && std::size_t(i) < x.size(); ++i)
        if (x[std::size_t(i)] < x[std::size_t(i - 1)])
            return r.Fail_At(std::size_t(i) < row_lines.size() ? row_lines[std::size_t(i)] : r.lines.Number(),
                             "Row " + std::to_string(i + 1) + " of the " + std::string(what) + " (" +
                                 Row_Value(x[std::size_t(i)]) + ") is below the row before it (" +
                                 Row_Value(x[std::size_t(i - 1)]) + "): its first column must ascend");
    return true;
}

// ---- constant wavelength and energy dispersive ------------------------------------

void Job_Word_Cw(std::string_view word, int& job) {
    if (Starts_With(word, "neuc") || Starts_With(word, "NEUC")) job = 3;
    else if (Starts_With(word, "neut")) job = 1;
    else if (Starts_With(word, "NEUT")) job = job == 3 ? 3 : 1;
    else if (Starts_With(word, "xr")) job = 0;
    else if (Starts_With(word, "XR")) job = job == 2 ? 2 : 0;
    else if (Starts_With(word, "crx") || Starts_With(word, "CRX")) job = 2;
}

// The number after the first occurrence of the word (lower case searched
// first); false when there is none.
bool Number_After_Word(std::string_view line, std::string_view lower, std::string_view upper, float& v) {
    std::size_t at = line.find(lower);
    if (at == std::string_view::npos) at = line.find(upper);
    if (at == std::string_view::npos) return false;
    return RF::Numbers(line.substr(at + lower.size()), std::span<float>(&v, 1));
}

void Geometry_Line(const Keyword_Line& l, Irf_Entry& e, Pattern_Entry& p) {
    e.Has_Geom = true;
    std::string word(First_Word(l.Rest()));
    LTCX_Ascii::To_Lower(word);
    const std::string_view w = word, line = l.text;
    float v = 0.0f;
    if (Starts_With(w, "brag")) {
        p.Ilo = 0;
    } else if (Starts_With(w, "deby")) {
        p.Ilo = -2;
    } else if (Starts_With(w, "sync")) {
        p.Ilo = 3;
        if (Number_After_Word(line, "sync", "SYNC", v)) {
            p.Rpolarz = v;
            e.Has_Rpolarz = true;
        }
    } else if (Starts_With(w, "psd")) {
        p.Ilo = 1;
        if (Number_After_Word(line, "psd", "PSD", v)) p.PSD = v;
    } else if (Starts_With(w, "trmb")) {
        p.Ilo = 2;
    } else if (Starts_With(w, "trmf")) {
        p.Ilo = 4;
        if (Number_After_Word(line, "trmf", "TRMF", v)) p.PSD = v;
    }
}

// Wavelengths in angstrom; beyond these no instrument measures, and the
// files written from them have no room for the value. Below the shortest
// (electrons of a few MeV are near 0.004) a wavelength is as good as 0:
// 1E-45 put every reflection at 2theta 0 and the cycles ended with no word
// of the line.
constexpr float Min_Wavelength = 1.0e-3f;
constexpr float Max_Wavelength = 1000.0f;

bool Wave_Line(Irf_Reader& r, const Keyword_Line& l, Irf_Entry& e, Pattern_Entry& p) {
    std::array<float, 3> v{};
    if (!r.Values(l, v)) return true;
    const auto instrument = [](float w) { return w >= Min_Wavelength && w < Max_Wavelength; };
    if (!instrument(v[0]) || !(v[1] == 0.0f || instrument(v[1])) || !(v[2] >= 0.0f))
        return r.Fail("The WAVE line gives no wavelengths of an instrument (lambda1 from 0.001 to below 1000, "
                      "lambda2 0 or so, a ratio not below 0): \"" + l.text + "\"");
    p.Lambda1 = v[0];
    p.Lambda2 = v[1];
    p.Lambda1_Weight = 1.0f;
    p.Ratio = v[2];
    e.Has_Wave = true;
    return true;
}

void Energy_Scale_Line(Irf_Reader& r, const Keyword_Line& l, Irf_Entry& e) {
    std::array<float, 3> v{};
    if (!r.Values(l, v)) return;
    e.Dtt1_i = v[0];
    e.Dtt2_i = v[1];
    e.Zero_i = v[2];
}

// U .. Z of an instrument: a width of 100 degrees (W = 1E4) is already
// beyond any pattern; larger values end the cycles without a fit.
constexpr float Max_Resolution_Value = 1.0e4f;
const std::string Beyond_Resolution = "The resolution line (U V W X Y Z) holds a value beyond 1E4 in size";
bool Resolution_Values(const std::array<float, 6>& w) {
    return std::all_of(w.begin(), w.end(), [](float v) { return std::fabs(v) <= Max_Resolution_Value; });
}

bool Read_Constant_Wavelength(Irf_Reader& r, Irf_Entry& e, Pattern_Entry& p, int n) {
    Keyword_Line l;
    // Blank lines between the keyword lines carry nothing.
    while (r.Next_Keyword(l)) {
        std::array<float, 1> one{};
        switch (l.key) {
            case Keyword::JOBT: Job_Word_Cw(First_Word(l.Rest()), p.Job); break;
            case Keyword::WAVE:
                if (!Wave_Line(r, l, e, p)) return false;
                break;
            case Keyword::THRG:
            case Keyword::ENRG: {
                std::array<float, 3> v{};
                if (r.Values(l, v)) {
                    p.Thmin = v[0], p.Step = v[1], p.Thmax = v[2];
                    e.Has_Range = true;
                }
                break;
            }
            case Keyword::S2ENRG: Energy_Scale_Line(r, l, e); break;
            case Keyword::TWOTH:
                if (r.Values(l, one)) e.TwoThetaBank = one[0];
                break;
            case Keyword::CTHM:
                if (r.Values(l, one)) {
                    p.Cthm = one[0];
                    e.Has_Cthm = true;
                }
                break;
            case Keyword::RKK:
                if (r.Values(l, one)) {
                    p.Rpolarz = one[0];
                    e.Has_Rpolarz = true;
                }
                break;
            case Keyword::GEOM: Geometry_Line(l, e, p); break;
            case Keyword::PROF: {
                int npr = 0;
                std::array<float, 4> v{};
                if (!r.Values(l, std::span<int>(&npr, 1)) || !r.Values(l, v)) break;
                p.Npr = npr;
                // The TCH pseudo-Voigt takes no shape values from the line.
                if (Profile_Of(npr).shape == Peak_Shape::Tch_Pseudo_Voigt) break;
                // A profile block read later sets these again.
                std::vector<float>& value = r.job.phase_params.value;
                for (int ph = 1; ph <= std::min(r.job.kvc.Nph, NPHT); ++ph) {
                    value[Phase_Params::Index(ph, Phase_Slot::Shape1, n)] = v[1];
                    value[Phase_Params::Index(ph, Phase_Params::X, n)] = v[2];
                    value[Phase_Params::Index(ph, Phase_Slot::Y, n)] = v[3];
                }
                break;
            }
            case Keyword::ASYM: {
                std::array<float, 2> v{};
                if (!r.Values(l, v)) break;
                Size_Lists(e, 1);
                e.List_SL[0] = v[0];
                e.List_DL[0] = v[1];
                e.Has_Asym = true;
                break;
            }
            default: {
                // The resolution line of wavelength 1, then that of wavelength 2
                // when the next line holds one.
                std::array<float, 6> w{};
                if (!RF::Numbers(l.text, std::span<float>(w)))
                    return r.Fail("The resolution line (U V W X Y Z) does not read: \"" + l.text + "\"");
                auto put = [&](int k, const std::array<float, 6>& v) {
                    e.U_inst[k] = v[0], e.V_inst[k] = v[1], e.W_inst[k] = v[2];
                    e.X_inst[k] = v[3], e.Y_inst[k] = v[4], e.Z_inst[k] = v[5];
                };
                if (!Resolution_Values(w)) return r.Fail(Beyond_Resolution + ": \"" + l.text + "\"");
                put(0, w);
                std::array<float, 6> w2{};
                std::string line;
                if (r.Next(line)) {
                    if (RF::Numbers(line, std::span<float>(w2))) {
                        if (!Resolution_Values(w2)) return r.Fail(Beyond_Resolution + ": \"" + line + "\"");
                        put(1, w2);
                        return true;
                    }
                    r.lines.Hold(std::move(line));
                }
                put(1, w);
                return true;
            }
        }
    }
    return r.Fail("The file ends before its resolution line (U V W X Y Z)");
}

// ---- time of flight -----------------------------------------------------------------

void Job_Word_Tof(std::string_view word, int& job) {
    if (Starts_With(word, "tofc") || Starts_With(word, "TOFC")) job = -3;
    else if (Starts_With(word, "tof")) job = -1;
    else if (Starts_With(word, "TOF")) job = job == -3 ? -3 : -1;
}

// Which lists of a bank's d-spacing table a keyword gives.
struct List_Kinds {
    bool sig_gam = false, alf_bet = false, shift = false;
};

// The rows of a list keyword (d, then one number for each of its columns)
// into the bank's table: the list fills its own columns and flags. A
// list read before it whose columns it does not give stays, on the same d
// rows: one bank has one d column, so a list of other rows is refused
// rather than paired with d-spacings that are not its own.
bool Store_List(Irf_Reader& r, Irf_Entry& e, std::string_view keyword, int n, const std::vector<float>& v,
                const std::vector<int>& row_lines, std::initializer_list<std::vector<float>*> columns,
                List_Kinds gives) {
    const std::size_t width = columns.size() + 1;
    const bool kept = (e.Has_SigGam_List && !gives.sig_gam) || (e.Has_AlfBet_List && !gives.alf_bet) ||
                      (e.Has_Shift_List && !gives.shift);
    if (kept) {
        const std::string what = "The " + std::string(keyword) + " table";
        if (n != e.N_List)
            return r.Fail(what + " has " + std::to_string(n) + (n == 1 ? " row" : " rows") +
                          " where the list read before it has " + std::to_string(e.N_List) +
                          ": the lists of one bank share their d-spacings");
        for (std::size_t i = 0; i < std::size_t(n); ++i)
            if (v[i * width] != e.List_X[i])
                return r.Fail_At(i < row_lines.size() ? row_lines[i] : r.lines.Number(),
                                 what + " gives d = " + Row_Value(v[i * width]) + " in row " +
                                     std::to_string(i + 1) + " where the list read before it has " +
                                     Row_Value(e.List_X[i]) +
                                     ": the lists of one bank share their d-spacings");
    } else {
        Size_Lists(e, n);
        for (std::size_t i = 0; i < std::size_t(n); ++i) e.List_X[i] = v[i * width];
        if (!Check_Ascending(r, e.List_X, n, std::string(keyword) + " table", row_lines)) return false;
    }
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        std::size_t c = 1;
        for (std::vector<float>* col : columns) (*col)[i] = v[i * width + c++];
    }
    e.Has_SigGam_List = e.Has_SigGam_List || gives.sig_gam;
    e.Has_AlfBet_List = e.Has_AlfBet_List || gives.alf_bet;
    e.Has_Shift_List = e.Has_Shift_List || gives.shift;
    return true;
}

// The LIST_SIG_GAM_ALF_BET tables: one row a line.
bool Read_Row_Table(Irf_Reader& r, Irf_Entry& e, const Keyword_Line& l, bool with_shift) {
    const std::string keyword(RF::Name(l.key));
    int n = 0;
    if (!l.Values(std::span<int>(&n, 1))) return r.Fail("The row count of " + keyword + " does not read");
    if (!Check_Count(r, n)) return false;
    if (r.echo) *r.echo << l.text << '\n';
    const std::size_t width = with_shift ? 6 : 5;
    std::vector<float> v(width * std::size_t(n));
    std::vector<std::string> texts;
    std::vector<int> row_lines;
    const int bad = RF::Rows(r.lines, width, v, false, r.echo ? &texts : nullptr, &row_lines);
    for (std::size_t i = 0; i < texts.size(); ++i) *r.echo << Fmt_I(int(i) + 1, 8) << "  " << texts[i] << '\n';
    if (bad)
        return r.Fail(with_shift
                          ? "Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha, beta & Shift"
                          : "Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta");
    // Without its own shift column the table leaves the shift at 0, or to
    // a LIST_SHIFT read before it.
    if (with_shift)
        return Store_List(r, e, keyword, n, v, row_lines,
                          {&e.List_Sig2, &e.List_Gam, &e.List_Alf, &e.List_Bet, &e.List_Shift},
                          {true, true, true});
    return Store_List(r, e, keyword, n, v, row_lines, {&e.List_Sig2, &e.List_Gam, &e.List_Alf, &e.List_Bet},
                      {true, true, false});
}

// The free-format lists: n groups of d and the list's own columns.
bool Read_Free_List(Irf_Reader& r, Irf_Entry& e, const Keyword_Line& l,
                    std::initializer_list<std::vector<float>*> columns, List_Kinds gives) {
    const std::string keyword(RF::Name(l.key));
    int n = 0;
    if (!l.Values(std::span<int>(&n, 1))) return r.Fail("The row count of " + keyword + " does not read");
    if (!Check_Count(r, n)) return false;
    const std::size_t width = columns.size() + 1;
    std::vector<float> v(width * std::size_t(n));
    std::vector<int> row_lines;
    if (!RF::Values_Over_Lines(r.lines, v, width, &row_lines))
        return r.Fail("The " + keyword + " table does not read: " + std::to_string(n) + " rows of " +
                      std::to_string(width) + " numbers expected");
    return Store_List(r, e, keyword, n, v, row_lines, columns, gives);
}

bool Read_Time_Of_Flight(Irf_Reader& r, Irf_Entry& e, Pattern_Entry& p, bool continued) {
    const int first_line = r.lines.Number();
    // Lines that are not keyword lines are ignored.
    auto each = [&](const Keyword_Line& l) {
        switch (l.key) {
            case Keyword::JOBT: Job_Word_Tof(First_Word(l.Rest()), p.Job); break;
            case Keyword::NPROF:
            case Keyword::PROF: {
                int npr = 0;
                if (r.Values(l, std::span<int>(&npr, 1))) p.Npr = npr;
                break;
            }
            case Keyword::ZD2TOF: {
                std::array<float, 3> v{};
                std::array<float, 2> v2{};
                if (p.Res == 5 && r.Values(l, v)) {
                    e.Zero_i = v[0], e.Dtt1_i = v[1], e.Dtt2_i = v[2];
                } else if (p.Res == 6 && r.Values(l, v2)) {
                    e.Zero_i = v2[0], e.Dtt1_i = v2[1], e.Dtt2_i = 0.0f;
                }
                break;
            }
            case Keyword::D2TOF: {
                std::array<float, 3> v{};
                std::array<float, 2> v2{};
                if (p.Res == 5) {
                    if (l.Values(v)) {
                        e.Dtt1_i = v[0], e.Dtt2_i = v[1], e.Zero_i = v[2];
                    } else if (r.Values(l, v2)) {
                        e.Dtt1_i = v2[0], e.Dtt2_i = v2[1];
                    }
                } else if (p.Res == 6) {
                    p.Npr = 10;
                }
                break;
            }
            case Keyword::TOFRG: {
                std::array<float, 3> v{};
                if (r.Values(l, v)) {
                    p.Thmin = v[0], p.Step = v[1], p.Thmax = v[2];
                    e.TOF_Min_i = v[0], e.TOF_Max_i = v[2];
                    e.Has_Range = true;
                }
                break;
            }
            case Keyword::D2TOT: {
                std::array<float, 4> v{};
                if (r.Values(l, v)) e.Dtt1t_i = v[0], e.Dtt2t_i = v[1], e.xcross_i = v[2], e.wcross_i = v[3];
                break;
            }
            case Keyword::ZD2TOT: {
                std::array<float, 5> v{};
                if (r.Values(l, v)) e.Zerot_i = v[0], e.Dtt1t_i = v[1], e.Dtt2t_i = v[2], e.xcross_i = v[3], e.wcross_i = v[4];
                break;
            }
            case Keyword::TWOTH: {
                std::array<float, 1> v{};
                if (r.Values(l, v)) e.TwoThetaBank = v[0];
                break;
            }
            case Keyword::SIGMA: {
                std::array<float, 3> v{};
                if (r.Values(l, v)) e.Sig2_i = v[0], e.Sig1_i = v[1], e.Sig0_i = v[2];
                break;
            }
            case Keyword::GAMMA: {
                std::array<float, 3> v{};
                if (r.Values(l, v)) e.Gamma2_i = v[0], e.Gamma1_i = v[1], e.Gamma0_i = v[2];
                break;
            }
            case Keyword::ALFBE: {
                std::array<float, 4> v{};
                if (r.Values(l, v)) e.Alpha0_i = v[0], e.Beta0_i = v[1], e.Alpha1_i = v[2], e.Beta1_i = v[3];
                break;
            }
            case Keyword::ALFBT: {
                std::array<float, 4> v{};
                if (r.Values(l, v)) e.Alpha0t_i = v[0], e.Beta0t_i = v[1], e.Alpha1t_i = v[2], e.Beta1t_i = v[3];
                break;
            }
            case Keyword::LIST_SIG_GAM_ALF_BET_SHIFT:
                if (!Read_Row_Table(r, e, l, true)) return false;
                break;
            case Keyword::LIST_SIG_GAM_ALF_BET:
                if (!Read_Row_Table(r, e, l, false)) return false;
                break;
            case Keyword::LISTALFBET:
                if (!Read_Free_List(r, e, l, {&e.List_Alf, &e.List_Bet}, {false, true, false})) return false;
                break;
            case Keyword::LIST_SHIFT:
                if (!Read_Free_List(r, e, l, {&e.List_Shift}, {false, false, true})) return false;
                break;
            case Keyword::LISTSIGGAM:
                if (!Read_Free_List(r, e, l, {&e.List_Sig2, &e.List_Gam}, {true, false, false})) return false;
                break;
            case Keyword::None:
                // Not a keyword line: ignored, and named so that a misspelt
                // keyword never leaves its values at 0 in silence.
                WRITE_MESSAGE(r.job, " => The line is no keyword line: it is passed over -> Resolution file: " +
                                         r.name + ", line " + std::to_string(l.number));
                break;
            default: break;
        }
        return true;
    };
    const RF::Bank_End end = RF::Read_Bank(r.lines, Irf_Match, each);
    // A pattern that shares the file with the one before it has a section
    // of its own: the last section read to the end of the file leaves none.
    if (continued && end == RF::Bank_End::End_Of_File && r.lines.Number() == first_line)
        return r.Fail("The file ends before the section of pattern " + std::to_string(r.pattern));
    return end != RF::Bank_End::Stopped;
}

// ---- the tables of Res 4 and 8 ------------------------------------------------------

bool Read_Table_Layout(Irf_Reader& r, Irf_Entry& e, Pattern_Entry& p, bool with_asymmetry) {
    Keyword_Line l;
    for (;;) {
        if (!r.Next_Keyword(l)) return r.Fail("The file ends before the row count of its resolution table");
        if (l.key == Keyword::WAVE) {
            if (!Wave_Line(r, l, e, p)) return false;
        }
        else if (!with_asymmetry && l.key == Keyword::S2ENRG) Energy_Scale_Line(r, l, e);
        else break;
    }
    int n = 0;
    if (!RF::Numbers(l.text, std::span<int>(&n, 1)))
        return r.Fail("The row count of the resolution table does not read: \"" + l.text + "\"");
    if (!Check_Count(r, n)) return false;
    const std::size_t width = with_asymmetry ? 5 : 3;
    std::vector<float> v(width * std::size_t(n));
    std::vector<int> row_lines;
    if (!RF::Values_Over_Lines(r.lines, v, width, &row_lines))
        return r.Fail("The resolution table does not read: " + std::to_string(n) + " rows of " + std::to_string(width) +
                      " numbers expected");
    Size_Lists(e, n);
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        const float* row = &v[i * width];
        e.List_X[i] = row[0], e.List_Sig2[i] = row[1], e.List_Gam[i] = row[2];
        if (with_asymmetry) e.List_SL[i] = row[3], e.List_DL[i] = row[4];
    }
    return Check_Ascending(r, e.List_X, n, "resolution table", row_lines);
}

void Close_Irf(Job_State& job) {
    CLOSE_RUN_FILE(job, IRF_Channel);
    job.irf.IRF_Open = false;
    job.irf.Has_Held_Line = false;
    job.irf.Held_Line.clear();
}

}  // namespace

void READ_IRF(Job_State& job, int pattern, std::ostream* echo) {
    Run_State& run = job.run;
    if (pattern < 1 || pattern > job.npatt) {
        run.RUN_ERROR = true;
        run.RUN_ERROR_TEXT = "The external instrumental function can be given only for " + Fmt_I(job.npatt, 3) +
                             " patterns!";
        return;
    }
    Irf_Data& irf = job.irf;
    Irf_Entry& e = irf.pattern[std::size_t(pattern - 1)];
    Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    const std::string name(Trimmed(job.shell.IRF_FILE_NAME[std::size_t(pattern)]));

    // A file left open by the previous pattern continues where it stopped.
    const bool continued = irf.IRF_Open && job.run.files.Is_Open(IRF_Channel);
    if (!continued) {
        irf.IRF_Open = false;
        irf.IRF_Line = 0;
        irf.Has_Held_Line = false;
        irf.Held_Line.clear();
        OPEN_RUN_FILE(job, IRF_Channel, pattern, 1);
        if (run.RUN_ERROR) return;
    }
    RF::Position at{irf.IRF_Line, irf.Has_Held_Line, std::move(irf.Held_Line)};
    Irf_Reader reader{job, RF::Lines(job.run.files.In(IRF_Channel), at, IRF_Line_Length), name, echo, pattern};
    // Where the file stands goes back to the job for the next pattern.
    auto keep_position = [&] {
        irf.IRF_Line = at.line;
        irf.Has_Held_Line = at.held;
        irf.Held_Line = std::move(at.held_text);
    };
    if (!continued) {
        std::string title;
        if (!reader.lines.Next(title, false)) {
            reader.Fail("The resolution file is empty");
            keep_position();
            return Close_Irf(job);
        }
        e.IRF_Title = std::string(Trimmed(title));
    } else if (pattern > 1) {
        e.IRF_Title = irf.pattern[std::size_t(pattern - 2)].IRF_Title;
    }

    e.Has_Wave = e.Has_Range = e.Has_Rpolarz = e.Has_Cthm = e.Has_Geom = e.Has_Asym = false;
    e.Has_SigGam_List = e.Has_AlfBet_List = e.Has_Shift_List = false;

    bool ok;
    if (p.Res == 4) ok = Read_Table_Layout(reader, e, p, false);
    else if (p.Res == 8) ok = Read_Table_Layout(reader, e, p, true);
    else if (p.Uni == 1) ok = Read_Time_Of_Flight(reader, e, p, continued);
    else ok = Read_Constant_Wavelength(reader, e, p, pattern);
    keep_position();
    if (!ok) return Close_Irf(job);

    // The file stays open only for a next pattern that reads the same file.
    const int next = pattern + 1;
    const bool shared = job.dims.NumPATT > 1 && next <= job.dims.NumPATT && next <= job.npatt &&
                        job.patt.pattern[std::size_t(next - 1)].Res != 0 &&
                        Trimmed(job.shell.IRF_FILE_NAME[std::size_t(next)]) == name;
    if (shared) irf.IRF_Open = true;
    else Close_Irf(job);
    if (std::abs(p.Job) == 1 || std::abs(p.Job) == 3) p.Cthm = 0.0f;
}

}  // namespace Korvel
