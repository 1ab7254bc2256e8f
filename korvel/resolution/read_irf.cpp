// READ_IRF: the instrument resolution file of a pattern in its four layouts
// (constant wavelength or energy, time of flight, the tables of Res 4 and 8).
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
#include "resolution/resolution.hpp"
#include "state/free_numbers.hpp"
#include "state/job_state.hpp"
#include "state/run_files.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

constexpr int IRF_Channel = 13;
constexpr std::size_t IRF_Line_Length = 132;

bool Starts_With(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }
bool Is_Comment(std::string_view line) { return !line.empty() && (line[0] == '!' || line[0] == '#'); }

// The lines of the open file, counted; a held line comes first.
struct Irf_Reader {
    Job_State& job;
    Irf_Data& irf;
    std::istream& in;
    std::string name;
    std::ostream* echo = nullptr;

    // The next line, cut to 132 characters and shifted left.
    bool Next(std::string& line) {
        if (irf.Has_Held_Line) {
            line = std::move(irf.Held_Line);
            irf.Has_Held_Line = false;
            return true;
        }
        if (!std::getline(in, line)) return false;
        ++irf.IRF_Line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > IRF_Line_Length) line.resize(IRF_Line_Length);
        line = std::string(LTCX_Text::Stripped(line));
        return true;
    }
    // Keeps a line that belongs to the next section.
    void Hold(std::string line) {
        irf.Held_Line = std::move(line);
        irf.Has_Held_Line = true;
    }
    // The run's file-error flag with the file and the line in the message.
    bool Fail(std::string_view what) {
        std::string text = " => " + std::string(what) + " -> Resolution file: " + name + ", line " +
                           std::to_string(irf.IRF_Line);
        if (text.size() > 512) text.resize(512);
        job.run.RUN_ERROR = true;
        job.run.RUN_ERROR_TEXT = text;
        return false;
    }

    // Free-format numbers across lines (comment lines skipped), as many as
    // `values` holds.
    bool Numbers(std::span<float> values) {
        std::size_t k = 0;
        std::string line;
        while (k < values.size()) {
            if (!Next(line)) return false;
            if (Is_Comment(line)) continue;
            std::size_t pos = 0;
            auto sep = [](char c) { return c == ' ' || c == '\t' || c == ','; };
            while (k < values.size()) {
                while (pos < line.size() && sep(line[pos])) ++pos;
                if (pos >= line.size()) break;
                const std::size_t start = pos;
                while (pos < line.size() && !sep(line[pos])) ++pos;
                if (!Read_Free(std::string_view(line).substr(start, pos - start), values.subspan(k, 1))) return false;
                ++k;
            }
        }
        return true;
    }
};

std::string_view After(std::string_view line, std::string_view keyword) { return line.substr(keyword.size()); }

template <std::size_t N>
bool Numbers_After(std::string_view line, std::string_view keyword, std::array<float, N>& v) {
    return Read_Free(After(line, keyword), std::span<float>(v));
}
bool Integer_After(std::string_view line, std::string_view keyword, int& n) {
    return Read_Free(After(line, keyword), std::span<int>(&n, 1));
}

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
    return Read_Free(line.substr(at + lower.size()), std::span<float>(&v, 1));
}

void Geometry_Line(std::string_view line, Irf_Entry& e, Pattern_Entry& p) {
    e.Has_Geom = true;
    std::string word(First_Word(After(line, "GEOM")));
    for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view w = word;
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

void Wave_Line(std::string_view line, Irf_Entry& e, Pattern_Entry& p) {
    std::array<float, 3> v{};
    if (!Numbers_After(line, "WAVE", v)) return;
    p.Lambda1 = v[0];
    p.Lambda2 = v[1];
    p.Lambda1_Weight = 1.0f;
    p.Ratio = v[2];
    e.Has_Wave = true;
}

void Energy_Scale_Line(std::string_view line, Irf_Entry& e) {
    std::array<float, 3> v{};
    if (!Numbers_After(line, "S2ENRG", v)) return;
    e.Dtt1_i = v[0];
    e.Dtt2_i = v[1];
    e.Zero_i = v[2];
}

bool Read_Constant_Wavelength(Irf_Reader& r, Irf_Entry& e, Pattern_Entry& p, int n) {
    std::string line;
    while (r.Next(line)) {
        // Blank lines between the keyword lines carry nothing.
        if (line.empty() || Is_Comment(line)) continue;
        const std::string_view L = line;
        std::array<float, 1> one{};
        if (Starts_With(L, "JOBT")) {
            Job_Word_Cw(First_Word(After(L, "JOBT")), p.Job);
        } else if (Starts_With(L, "WAVE")) {
            Wave_Line(L, e, p);
        } else if (Starts_With(L, "THRG") || Starts_With(L, "ENRG")) {
            std::array<float, 3> v{};
            if (Numbers_After(L, "THRG", v)) {
                p.Thmin = v[0], p.Step = v[1], p.Thmax = v[2];
                e.Has_Range = true;
            }
        } else if (Starts_With(L, "S2ENRG")) {
            Energy_Scale_Line(L, e);
        } else if (Starts_With(L, "TWOTH")) {
            if (Numbers_After(L, "TWOTH", one)) e.TwoThetaBank = one[0];
        } else if (Starts_With(L, "CTHM")) {
            if (Numbers_After(L, "CTHM", one)) {
                p.Cthm = one[0];
                e.Has_Cthm = true;
            }
        } else if (Starts_With(L, "RKK")) {
            if (Numbers_After(L, "RKK", one)) {
                p.Rpolarz = one[0];
                e.Has_Rpolarz = true;
            }
        } else if (Starts_With(L, "GEOM")) {
            Geometry_Line(L, e, p);
        } else if (Starts_With(L, "PROF")) {
            int npr = 0;
            std::array<float, 4> v{};
            if (!Integer_After(L, "PROF", npr) || !Numbers_After(L, "PROF", v)) continue;
            p.Npr = npr;
            if (npr == 7) continue;
            // A profile block read later sets these again.
            std::vector<float>& value = r.job.phase_params.value;
            for (int ph = 1; ph <= std::min(r.job.kvc.Nph, NPHT); ++ph) {
                value[Phase_Params::Index(ph, 17, n)] = v[1];
                value[Phase_Params::Index(ph, Phase_Params::X, n)] = v[2];
                value[Phase_Params::Index(ph, 16, n)] = v[3];
            }
        } else if (Starts_With(L, "ASYM")) {
            std::array<float, 2> v{};
            if (!Numbers_After(L, "ASYM", v)) continue;
            Size_Lists(e, 1);
            e.List_SL[0] = v[0];
            e.List_DL[0] = v[1];
            e.Has_Asym = true;
        } else {
            // The resolution line of wavelength 1, then that of wavelength 2
            // when the next line holds one.
            std::array<float, 6> w{};
            if (!Read_Free(L, std::span<float>(w)))
                return r.Fail("The resolution line (U V W X Y Z) does not read: \"" + line + "\"");
            auto put = [&](int k, const std::array<float, 6>& v) {
                e.U_inst[k] = v[0], e.V_inst[k] = v[1], e.W_inst[k] = v[2];
                e.X_inst[k] = v[3], e.Y_inst[k] = v[4], e.Z_inst[k] = v[5];
            };
            put(0, w);
            std::array<float, 6> w2{};
            if (r.Next(line)) {
                if (Read_Free(line, std::span<float>(w2))) {
                    put(1, w2);
                    return true;
                }
                r.Hold(std::move(line));
            }
            put(1, w);
            return true;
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

// The LIST_SIG_GAM_ALF_BET tables: one row a line.
bool Read_Row_Table(Irf_Reader& r, Irf_Entry& e, std::string_view line, std::string_view keyword, bool with_shift) {
    int n = 0;
    if (!Integer_After(line, keyword, n)) return r.Fail("The row count of " + std::string(keyword) + " does not read");
    if (!Check_Count(r, n)) return false;
    Size_Lists(e, n);
    if (r.echo) *r.echo << Trimmed(line) << '\n';
    std::string row;
    for (int i = 0; i < n; ++i) {
        std::array<float, 6> v{};
        const bool read = r.Next(row) && Read_Free(row, std::span<float>(v.data(), with_shift ? 6 : 5));
        if (!read)
            return r.Fail(with_shift
                              ? "Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha, beta & Shift"
                              : "Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta");
        if (r.echo) *r.echo << Fmt_I(i + 1, 8) << "  " << Trimmed(row) << '\n';
        const std::size_t k = std::size_t(i);
        e.List_X[k] = v[0], e.List_Sig2[k] = v[1], e.List_Gam[k] = v[2];
        e.List_Alf[k] = v[3], e.List_Bet[k] = v[4], e.List_Shift[k] = v[5];
    }
    e.Has_SigGam_List = e.Has_AlfBet_List = true;
    if (with_shift) e.Has_Shift_List = true;
    return true;
}

// The free-format lists: n groups of `width` numbers into the columns.
bool Read_Free_List(Irf_Reader& r, Irf_Entry& e, std::string_view line, std::string_view keyword,
                    std::initializer_list<std::vector<float>*> columns) {
    int n = 0;
    if (!Integer_After(line, keyword, n)) return r.Fail("The row count of " + std::string(keyword) + " does not read");
    if (!Check_Count(r, n)) return false;
    Size_Lists(e, n);
    const std::size_t width = columns.size();
    std::vector<float> v(width * std::size_t(n));
    if (!r.Numbers(v)) return r.Fail("The " + std::string(keyword) + " table does not read: " + std::to_string(n) +
                                     " rows of " + std::to_string(width) + " numbers expected");
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        std::size_t c = 0;
        for (std::vector<float>* col : columns) (*col)[i] = v[i * width + c++];
    }
    return true;
}

bool Read_Time_Of_Flight(Irf_Reader& r, Irf_Entry& e, Pattern_Entry& p) {
    std::string line;
    while (r.Next(line)) {
        const std::string_view L = line;
        if (Starts_With(L, "END")) return true;
        if (L.empty() || Is_Comment(L)) continue;
        if (Starts_With(L, "JOBT")) {
            Job_Word_Tof(First_Word(After(L, "JOBT")), p.Job);
        } else if (Starts_With(L, "NPROF") || Starts_With(L, "PROF")) {
            int npr = 0;
            if (Integer_After(L, Starts_With(L, "NPROF") ? "NPROF" : "PROF", npr)) p.Npr = npr;
        } else if (Starts_With(L, "ZD2TOF")) {
            std::array<float, 3> v{};
            std::array<float, 2> v2{};
            if (p.Res == 5 && Numbers_After(L, "ZD2TOF", v)) {
                e.Zero_i = v[0], e.Dtt1_i = v[1], e.Dtt2_i = v[2];
            } else if (p.Res == 6 && Numbers_After(L, "ZD2TOF", v2)) {
                e.Zero_i = v2[0], e.Dtt1_i = v2[1], e.Dtt2_i = 0.0f;
            }
        } else if (Starts_With(L, "D2TOF")) {
            std::array<float, 3> v{};
            std::array<float, 2> v2{};
            if (p.Res == 5) {
                if (Numbers_After(L, "D2TOF", v)) {
                    e.Dtt1_i = v[0], e.Dtt2_i = v[1], e.Zero_i = v[2];
                } else if (Numbers_After(L, "D2TOF", v2)) {
                    e.Dtt1_i = v2[0], e.Dtt2_i = v2[1];
                }
            } else if (p.Res == 6) {
                p.Npr = 10;
            }
        } else if (Starts_With(L, "TOFRG")) {
            std::array<float, 3> v{};
            if (Numbers_After(L, "TOFRG", v)) {
                p.Thmin = v[0], p.Step = v[1], p.Thmax = v[2];
                e.TOF_Min_i = v[0], e.TOF_Max_i = v[2];
                e.Has_Range = true;
            }
        } else if (Starts_With(L, "D2TOT")) {
            std::array<float, 4> v{};
            if (Numbers_After(L, "D2TOT", v)) e.Dtt1t_i = v[0], e.Dtt2t_i = v[1], e.xcross_i = v[2], e.wcross_i = v[3];
        } else if (Starts_With(L, "ZD2TOT")) {
            std::array<float, 5> v{};
            if (Numbers_After(L, "ZD2TOT", v))
                e.Zerot_i = v[0], e.Dtt1t_i = v[1], e.Dtt2t_i = v[2], e.xcross_i = v[3], e.wcross_i = v[4];
        } else if (Starts_With(L, "TWOTH")) {
            std::array<float, 1> v{};
            if (Numbers_After(L, "TWOTH", v)) e.TwoThetaBank = v[0];
        } else if (Starts_With(L, "SIGMA")) {
            std::array<float, 3> v{};
            if (Numbers_After(L, "SIGMA", v)) e.Sig2_i = v[0], e.Sig1_i = v[1], e.Sig0_i = v[2];
        } else if (Starts_With(L, "GAMMA")) {
            std::array<float, 3> v{};
            if (Numbers_After(L, "GAMMA", v)) e.Gamma2_i = v[0], e.Gamma1_i = v[1], e.Gamma0_i = v[2];
        } else if (Starts_With(L, "ALFBE")) {
            std::array<float, 4> v{};
            if (Numbers_After(L, "ALFBE", v)) e.Alpha0_i = v[0], e.Beta0_i = v[1], e.Alpha1_i = v[2], e.Beta1_i = v[3];
        } else if (Starts_With(L, "ALFBT")) {
            std::array<float, 4> v{};
            if (Numbers_After(L, "ALFBT", v))
                e.Alpha0t_i = v[0], e.Beta0t_i = v[1], e.Alpha1t_i = v[2], e.Beta1t_i = v[3];
        } else if (Starts_With(L, "LIST_SIG_GAM_ALF_BET_SHIFT")) {
            if (!Read_Row_Table(r, e, L, "LIST_SIG_GAM_ALF_BET_SHIFT", true)) return false;
        } else if (Starts_With(L, "LIST_SIG_GAM_ALF_BET")) {
            if (!Read_Row_Table(r, e, L, "LIST_SIG_GAM_ALF_BET", false)) return false;
        } else if (Starts_With(L, "LISTALFBET")) {
            if (!Read_Free_List(r, e, L, "LISTALFBET", {&e.List_X, &e.List_Alf, &e.List_Bet})) return false;
            e.Has_AlfBet_List = true;
        } else if (Starts_With(L, "LIST_SHIFT")) {
            if (!Read_Free_List(r, e, L, "LIST_SHIFT", {&e.List_X, &e.List_Shift})) return false;
            e.Has_Shift_List = true;
        } else if (Starts_With(L, "LISTSIGGAM")) {
            if (!Read_Free_List(r, e, L, "LISTSIGGAM", {&e.List_X, &e.List_Sig2, &e.List_Gam})) return false;
            e.Has_SigGam_List = true;
        }
    }
    return true;
}

// ---- the tables of Res 4 and 8 ------------------------------------------------------

bool Read_Table_Layout(Irf_Reader& r, Irf_Entry& e, Pattern_Entry& p, bool with_asymmetry) {
    std::string line;
    for (;;) {
        if (!r.Next(line)) return r.Fail("The file ends before the row count of its resolution table");
        if (line.empty() || Is_Comment(line)) continue;
        if (Starts_With(line, "WAVE")) {
            Wave_Line(line, e, p);
        } else if (!with_asymmetry && Starts_With(line, "S2ENRG")) {
            Energy_Scale_Line(line, e);
        } else {
            break;
        }
    }
    int n = 0;
    if (!Read_Free(line, std::span<int>(&n, 1)))
        return r.Fail("The row count of the resolution table does not read: \"" + line + "\"");
    if (!Check_Count(r, n)) return false;
    const std::size_t width = with_asymmetry ? 5 : 3;
    std::vector<float> v(width * std::size_t(n));
    if (!r.Numbers(v))
        return r.Fail("The resolution table does not read: " + std::to_string(n) + " rows of " + std::to_string(width) +
                      " numbers expected");
    Size_Lists(e, n);
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        const float* row = &v[i * width];
        e.List_X[i] = row[0], e.List_Sig2[i] = row[1], e.List_Gam[i] = row[2];
        if (with_asymmetry) e.List_SL[i] = row[3], e.List_DL[i] = row[4];
    }
    return true;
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
        OPEN_RUN_FILE(job, IRF_Channel, pattern, 1);
        if (run.RUN_ERROR) return;
    }
    Irf_Reader reader{job, irf, job.run.files.In(IRF_Channel), name, echo};
    if (!continued) {
        std::string title;
        if (!std::getline(reader.in, title)) {
            reader.Fail("The resolution file is empty");
            return Close_Irf(job);
        }
        ++irf.IRF_Line;
        if (!title.empty() && title.back() == '\r') title.pop_back();
        e.IRF_Title = std::string(Trimmed(LTCX_Text::Fixed_Text(title, IRF_Line_Length)));
    } else if (pattern > 1) {
        e.IRF_Title = irf.pattern[std::size_t(pattern - 2)].IRF_Title;
    }

    e.Has_Wave = e.Has_Range = e.Has_Rpolarz = e.Has_Cthm = e.Has_Geom = e.Has_Asym = false;
    e.Has_SigGam_List = e.Has_AlfBet_List = e.Has_Shift_List = false;

    bool ok;
    if (p.Res == 4) ok = Read_Table_Layout(reader, e, p, false);
    else if (p.Res == 8) ok = Read_Table_Layout(reader, e, p, true);
    else if (p.Uni == 1) ok = Read_Time_Of_Flight(reader, e, p);
    else ok = Read_Constant_Wavelength(reader, e, p, pattern);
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
