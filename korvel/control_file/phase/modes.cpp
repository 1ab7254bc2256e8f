// The symmetry-mode blocks after the atoms of a mode phase (Jbt 6, -6):
// polarisation vectors, magnetic basis vectors, occupational functions, and
// the amplitudes, which become the phase's further parameters 98 on.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "control_file/kvc_frame.hpp"
#include "control_file/phase/atom_lines.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"

namespace Korvel {

using namespace LTCX_Format;
using LTCX_String_Utilities::FindFMT_State;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// Upper limit for the flags taken from the A_MODES line. Flag_List depends on it too: up to this
// many amplitudes it writes single flags, beyond it mostly the short forms, so reader and writer
// must share the number.
constexpr int Max_Flags_Read = 100;
// Amplitude 1 is parameter 98, so the last parameter, MPAR, is amplitude MPAR - 97.
constexpr int Max_Amplitudes = MPAR - 97;   // 1703

// Adds a line to the report after the one naming the place. A full report
// gives up the line before the place line (the line reader's own pointer to
// the same line), so the reason is always shown.
bool Append(std::string_view text) {
    // The report is shared state that the failed read has already begun to fill; this call only
    // adds to it, so it belongs after a failure and not before.
    auto& st = FindFMT_State;
    const int room = int(st.report.size());
    if (st.report_count >= room) {
        st.report[std::size_t(room - 2)] = st.report[std::size_t(room - 1)];
        st.report_count = room - 1;
    }
    st.report[std::size_t(st.report_count++)] =
        LTCX_Text::Padded_Text(text, LTCX_String_Utilities::FindFMT_Report_Length);
    // The constant false lets a caller report and give up in one statement.
    return false;
}

// Compares the phase with the one directly before it, not with phase 1: counts 12 then 8 pass, 8
// then 8 pass, 8 then 12 fail. The member pointer lets one rule serve the vector, magnetic and
// scalar counts, and scalar only selects the wording of the message.
bool Count_Rule(Kvc_Lines& in, const Symmetry_Modes& m, int p, int Phase_Modes::*count, bool scalar) {
    if (p == 1 || m.phase[std::size_t(p - 2)].*count >= m.phase[std::size_t(p - 1)].*count) return true;
    return in.Fail({" Allocation problem: The first phase must have the highest number of modes! ",
                    scalar ? " Change the order of phases in order to have N_scalar_modes(Phase-1) > N_scalar_modes(Phase-n) "
                           : " Change the order of phases in order to have N_vector_modes(Phase-1) > N_vector_modes(Phase-n) "});
}

// A mode line names its atom and its irreducible representation: without
// them the numbers after them would be read in their place, and the mode
// would belong to no atom.
bool Named_Mode(Kvc_Lines& in, const std::string& atom, const std::string& irrep) {
    if (!atom.empty() && !irrep.empty()) return true;
    return in.Fail({" A mode line without its atom or its irreducible representation"});
}

// Starts from an empty table, so a second read does not add to the first. On failure the table
// keeps the vectors before the bad line, and the report gets the number of that line; a count of 0
// leaves the table empty and succeeds.
bool Read_Vectors(Kvc_Lines& in, std::vector<Mode_Vector>& table, int count, std::string_view what) {
    table.clear();
    for (int j = 1; j <= count; ++j) {
        Mode_Vector r;
        if (!in.Items("i6cffff", r.Nm, r.Atm, r.Irrep, r.V[0], r.V[1], r.V[2], r.Coeff))
            return Append(std::string(what) + Fmt_I(j, 6));
        // Trimmed first, so that a name made of blanks is empty for Named_Mode.
        r.Atm = std::string(Trimmed(r.Atm));
        r.Irrep = std::string(Trimmed(r.Irrep));
        if (!Named_Mode(in, r.Atm, r.Irrep)) return Append(std::string(what) + Fmt_I(j, 6));
        table.push_back(r);
    }
    return true;
}

// The next line that is not a comment, for the optional O_MODES and
// OA_MODES lines; the end of the file is a reading error.
bool Next_Keyword_Line(Kvc_Lines& in, std::string& line, std::string_view looked_for) {
    // Raw_Data passes the line on as text without reading it as numbers, so the caller can look at
    // the keyword and give the line back when it belongs to the next block.
    if (in.Raw_Data(line)) return true;
    return in.Fail({" End of the control file while looking for the " + std::string(looked_for) + " line"});
}

// The optional Max_Amplitude line right after a count line.
bool Read_Max_Amplitude(Kvc_Lines& in, float& value, bool& given) {
    // Looks at one line only. If it is not the wanted one, it is given back and read again as the
    // first amplitude, and value keeps what it held before.
    std::string line;
    if (!in.Raw(line)) return in.Fail({" End of the control file after the amplitude count line"});
    // Only the lower-case copy is searched, in its first 80 characters; line itself stays
    // unchanged, so a label that is given back keeps its capitals.
    const std::string low = LTCX_String_Utilities::L_Case(line.substr(0, 80));
    const std::size_t k = low.find("max_amplitude");
    if (k == std::string::npos) {
        given = false;
        in.Give_Back(line);
        return true;
    }
    given = true;
    // The 13 skips the length of the word max_amplitude. A number that cannot be read is no error:
    // the limit becomes 2.0 and still counts as given.
    if (!Read_Free(std::string_view(low).substr(k + 13), std::span<float>(&value, 1))) value = 2.0f;
    return true;
}

// Amplitudes `from` + 1 to `from` + count as further parameters; `refined`
// (when given) is set by one with value and code above 0.001.
bool Read_Amplitudes(Job_State& job, Kvc_Lines& in, int p, int from, int count, std::string_view what, bool* refined) {
    // One numbering runs through all three kinds of amplitude. With 4 ordinary and 2 magnetic
    // ones, the calls use from = 0, 4 and 6, so the first occupational amplitude is number 7.
    Phase_Modes& pm = job.modes.phase[std::size_t(p - 1)];
    for (int j = 1; j <= count; ++j) {
        std::string label;
        float value = 0, code = 0;
        if (!in.Items("eff", label, value, code)) return Append(std::string(what) + Fmt_I(j, 6));
        const int k = from + j;
        // Has to come before the label and parameter tables are touched, since k gives the
        // position in both.
        if (k > Max_Amplitudes) return in.Fail({" Too many amplitudes ! Maximum number: " + Fmt_I(Max_Amplitudes, 6)});
        // Grows the list and never shortens it, so labels of the earlier blocks survive.
        if (int(pm.Further_Param_Labels.size()) < k) pm.Further_Param_Labels.resize(std::size_t(k));
        pm.Further_Param_Labels[std::size_t(k - 1)] = std::string(Trimmed(label));
        job.phase_params.value[Phase_Params::Index(p, Phase_Slot::Amplitude(k), 1)] = value;
        job.phase_params.code[Phase_Params::Index(p, Phase_Slot::Amplitude(k), 1)] = code;
        // Value 0.5 with code 21 sets the flag; either of them at 0.001 or below in size does not.
        // The flag is never cleared here, so the caller must set it to false first.
        if (refined && std::abs(value) > 0.001f && std::abs(code) > 0.001f) *refined = true;
    }
    return true;
}

// The integers after the first two words of a line, at most `max`.
bool Trailing_Integers(const std::string& line, std::vector<int>& out, int max) {
    std::istringstream words(line);
    std::string w;
    // Drops the keyword and the count: from "A_MODES 12 1 0 1" the words 1, 0 and 1 remain.
    for (int k = 0; k < 2 && words >> w; ++k) {}
    std::vector<std::string> items;
    while (int(items.size()) < max && words >> w) items.push_back(w);
    std::string rest;
    for (const std::string& s : items) rest += s + ' ';
    out.assign(items.size(), 0);
    // A line without further words is valid and gives an empty list. Words past max were not
    // collected, so they cannot cause an error.
    return items.empty() || Read_Free(rest, std::span<int>(out));
}

// The flags of the A_MODES line as the output of mode structures uses them.
void Interpret_Flags(std::vector<std::int32_t>& flags, int n) {
    // A line with no flags, or with zeros only, is treated as if -3 had been written.
    if (std::all_of(flags.begin(), flags.end(), [](int f) { return f == 0; })) flags[0] = -3;
    const int m = std::min(n, N_MODE_FLAGS);
    // A first value from -2 to 2 marks a plain list, one flag per amplitude, which stays as read.
    // Without amplitudes there is nothing to spread.
    if (n < 1 || std::abs(flags[0]) <= 2) return;
    // A copy, because the branches below overwrite flags while the list is still needed.
    std::vector<std::int32_t> l(flags.begin(), flags.begin() + std::min(n, Max_Flags_Read));
    // The tests for n and -n come before the one for -3 and the list form, so with n = 3 a first
    // value of 3 means all on and -3 all off.
    if (l[0] == n) {
        std::fill_n(flags.begin(), m, 1);
    } else if (l[0] == -n) {
        std::fill_n(flags.begin(), m, 0);
    } else if (l[0] == -3) {
        std::fill_n(flags.begin(), m, -1);
    } else {
        // List form: the first value is the number of entries, a positive entry sets its amplitude
        // to 1, a negative one to 0, and the others stay -1. With n = 10, "4 2 5 -7 0" sets flags
        // 2 and 5 to 1 and flag 7 to 0; the last entry is skipped.
        std::fill_n(flags.begin(), m, -1);
        // Entries past the values read, or naming no amplitude, are ignored.
        for (int e = 1; e <= l[0] && e < int(l.size()); ++e) {
            const int k = l[std::size_t(e)];
            if (k == 0 || std::abs(k) > m) continue;
            flags[std::size_t(std::abs(k) - 1)] = k > 0 ? 1 : 0;
        }
    }
}

// The flag list of the A_MODES line. Up to 100 amplitudes the flags are
// written one by one (the plain form reads back unchanged; all zero needs
// -n, which is never 1 or 2 there because those reads give -1). Beyond
// 100 the single values and the compact list, whose first value then is
// never n, -n or -3.
std::string Flag_List(const std::vector<std::int32_t>& flags, int n) {
    // Flags past the stored table count as 0, so n may be larger than the table.
    auto flag = [&](int k) { return k <= int(flags.size()) ? int(flags[std::size_t(k - 1)]) : 0; };
    // The field is at least 3 wide and one wider than the number, so a blank always separates
    // neighbours: 5 becomes "  5" and 120 becomes " 120".
    auto put = [](std::string& s, int x) { s += Atom_Lines::I(x, std::max(3, int(std::to_string(x).size()) + 1)); };
    std::string s;
    // Without amplitudes no flags are read.
    if (n < 1) return s;
    const int m = std::min(n, N_MODE_FLAGS);
    int a = 0, b = 0, last = 0;
    for (int k = 1; k <= m; ++k) {
        // Counts the ones and zeros; a flag of -1 is in neither sum, so a + b = 0 means that no
        // flag is 0 or 1.
        a += flag(k) == 1;
        b += flag(k) == 0;
        if (flag(k) != 0) last = k;
    }
    if (n <= Max_Flags_Read) {
        if (last == 0) {
            put(s, -n);
            return s;
        }
        // Zeros after the last other flag are left out, because the reader fills up with zeros: 1
        // 0 1 0 0 is written as 1 0 1.
        for (int k = 1; k <= last; ++k) put(s, flag(k));
        return s;
    }
    if (a == m) put(s, n);
    else if (b == m) put(s, -n);
    else if (a + b == 0) put(s, -3);
    else if (a + b < Max_Flags_Read) {
        // The count is raised to at least 3, since a smaller first value would be read as a plain
        // list. With flag 4 on, flag 9 off and the rest -1 the result is "3 4 -9 0", where the
        // added zero is ignored on reading. At most 99 entries and their count fit into the 100
        // values the reader takes.
        put(s, std::max(3, a + b));
        for (int k = 1; k <= m; ++k)
            if (flag(k) == 0 || flag(k) == 1) put(s, flag(k) == 1 ? k : -k);
        for (int e = a + b; e < 3; ++e) put(s, 0);
    } else {
        for (int k = 1; k <= Max_Flags_Read; ++k) put(s, flag(k));
    }
    return s;
}

}  // namespace

// Blocks are taken in a fixed order: vectors, magnetic vectors (Jbt -6), scalar modes, then the
// amplitudes of each in the same order. Only the scalar blocks are found by their keyword; for the
// others the word is read into key and not compared. A failure returns at once and leaves the
// blocks before it stored.
void READ_KVC_MODES(Job_State& job, Kvc_Lines& in, int p) {
    Symmetry_Modes& m = job.modes;
    Phase_Modes& pm = m.phase[std::size_t(p - 1)];
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    m.Symmetry_Modes_Present = true;
    std::string key;
    if (!in.Items("8i", key, pm.N_vector_modes)) return;
    if (pm.N_vector_modes < 1) {
        in.Fail({" Number of vector modes equal to ZERO ! "});
        return;
    }
    if (!Count_Rule(in, m, p, &Phase_Modes::N_vector_modes, false)) return;
    if (!Read_Vectors(in, pm.Vector_Modes, pm.N_vector_modes,
                      " Is the number of given polarisation vectors correct? Reading pol.vec. # "))
        return;
    // The same test guards the magnetic amplitudes further down; both blocks must be present or
    // absent together.
    if (jbt == -6) {
        if (!in.Items("8i", key, pm.N_magnetic_modes)) return;
        if (!Count_Rule(in, m, p, &Phase_Modes::N_magnetic_modes, false)) return;
        if (!Read_Vectors(in, pm.Magnetic_Modes, pm.N_magnetic_modes,
                          " Is the number of given magnetic polarisation vectors correct? Reading mag.vec. # "))
            return;
    }
    std::string line;
    if (!Next_Keyword_Line(in, line, "O_MODES or A_MODES")) return;
    // Cleared before the keyword is tested, so a phase without the block does not keep modes from
    // an earlier read.
    pm.Scalar_Modes.clear();
    if (line.find("O_MODES") == std::string::npos) {
        pm.N_scalar_modes = 0;
        in.Give_Back(line);
    } else {
        // The number is looked for from column 8 on, behind the 7 letters of O_MODES, so the
        // keyword has to start the line. The limit keeps the start within the line.
        if (!Read_Free(std::string_view(line).substr(std::min<std::size_t>(7, line.size())),
                       std::span<int>(&pm.N_scalar_modes, 1))) {
            in.Fail({" Error reading he number of scalar modes" + Fmt_I(pm.N_scalar_modes, 6)});
            return;
        }
        if (pm.N_scalar_modes > 0) {
            if (!Count_Rule(in, m, p, &Phase_Modes::N_scalar_modes, true)) return;
            for (int j = 1; j <= pm.N_scalar_modes; ++j) {
                Mode_Scalar r;
                if (!in.Items("i6cf", r.No, r.Atm, r.Irrep, r.Occ_funct)) {
                    Append(" Is the number of given scalar modes correct? Reading scalar mode: # " + Fmt_I(j, 6));
                    return;
                }
                r.Atm = std::string(Trimmed(r.Atm));
                r.Irrep = std::string(Trimmed(r.Irrep));
                if (!Named_Mode(in, r.Atm, r.Irrep)) {
                    Append(" Is the number of given scalar modes correct? Reading scalar mode: # " + Fmt_I(j, 6));
                    return;
                }
                pm.Scalar_Modes.push_back(r);
            }
        }
    }
    // Ordinary amplitudes: the count and the output flags.
    std::string format;
    // Data is used instead of Items because the text of the line is needed twice: first for the
    // count, then for the flags behind it.
    if (!in.Data("8i", line, format)) return;
    int n = 0;
    {
        std::string error;
        if (!Read_Formatted(line, format, error, key, n)) {
            in.Fail({" => Unreadable line: " + error});
            return;
        }
    }
    // Refused before n is used as a limit for the flags and as a start for the following
    // amplitudes.
    if (n < 0) {
        in.Fail({" Number of amplitudes below zero:" + Fmt_I(n, 6)});
        return;
    }
    pm.N_amplitudes = n;
    // The whole table is set to 0, which is what amplitudes without a flag on the line get in a
    // plain list.
    pm.Mode_Output_Flags.assign(N_MODE_FLAGS, 0);
    std::vector<int> given;
    if (!Trailing_Integers(line, given, std::min(n, Max_Flags_Read))) {
        in.Fail({" Error reading the output flags of the amplitudes"});
        return;
    }
    // Up to Max_Flags_Read values are copied, so N_MODE_FLAGS must not be smaller than that.
    std::copy(given.begin(), given.end(), pm.Mode_Output_Flags.begin());
    Interpret_Flags(pm.Mode_Output_Flags, n);
    ph.Furth = n;
    // Cleared once, ahead of the first block; the later blocks add their labels behind these.
    pm.Further_Param_Labels.clear();
    if (!Read_Max_Amplitude(in, ph.Max_Amplitude, pm.Max_Amplitude_Given)) return;
    if (!Read_Amplitudes(job, in, p, 0, n, " Is the number of given amplitudes correct? Reading amplitude # ", nullptr)) return;
    // Renewed after each block, so it covers the amplitudes read so far when no further block
    // follows. With 4 ordinary, 2 magnetic and 3 occupational ones it goes 101, 103, 106.
    ph.N_phase_params = 97 + n;
    int mag = 0;
    if (jbt == -6) {
        if (!in.Items("8i", key, pm.N_magnetic_amplitudes)) return;
        mag = pm.N_magnetic_amplitudes;
        ph.Furth += mag;
        if (!Read_Max_Amplitude(in, pm.Max_Magnetic_Amplitude, pm.Max_Magnetic_Amplitude_Given)) return;
        // Read_Amplitudes only ever sets this flag, so it has to start as false.
        pm.Magnetic_Amplitudes_Refined = false;
        if (!Read_Amplitudes(job, in, p, n, mag, " Is the number of given magnetic amplitudes correct? Reading amplitude # ",
                             &pm.Magnetic_Amplitudes_Refined))
            return;
        ph.N_phase_params = 97 + ph.Furth;
    }
    // Set before the possible return below, so a missing OA_MODES line leaves 0 and not an old
    // count.
    pm.N_scalar_amplitudes = 0;
    if (pm.N_scalar_modes > 0) {
        if (!Next_Keyword_Line(in, line, "OA_MODES")) return;
        // Without its OA_MODES line the block has no amplitudes; the line
        // belongs to the next reader.
        if (line.find("OA_MODES") == std::string::npos) {
            in.Give_Back(line);
            return;
        }
        if (!Read_Free(std::string_view(line).substr(std::min<std::size_t>(8, line.size())),
                       std::span<int>(&pm.N_scalar_amplitudes, 1))) {
            in.Fail({" Error reading he number of Amplitudes for scalar modes" + Fmt_I(pm.N_scalar_amplitudes, 6)});
            return;
        }
        ph.Furth += pm.N_scalar_amplitudes;
        pm.Scalar_Amplitudes_Refined = false;
        // Numbering goes on after the ordinary and magnetic amplitudes; mag is still 0 unless Jbt
        // is -6.
        if (!Read_Amplitudes(job, in, p, n + mag, pm.N_scalar_amplitudes,
                             " Is the number of given occupational amplitudes correct? Reading amplitude # ",
                             &pm.Scalar_Amplitudes_Refined))
            return;
        ph.N_phase_params = 97 + ph.Furth;
    }
}

// Writes the blocks in the order READ_KVC_MODES takes them. The counts come from the stored
// numbers, but the vector and scalar lines from the tables, so both must agree for the result to
// be read back.
void WRITE_KVC_MODES(Job_State& job, std::ostream& out, int p) {
    const Phase_Modes& pm = job.modes.phase[std::size_t(p - 1)];
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const bool magnetic = job.stfac.phase[std::size_t(p - 1)].Jbt == -6;
    auto vectors = [&](const std::vector<Mode_Vector>& t) {
        for (const Mode_Vector& r : t)
            out << Atom_Lines::I(r.Nm, 4) << Fmt_X(2) << Fixed_Text(r.Atm, 6) << Fmt_X(2) << Fixed_Text(r.Irrep, 12) << Fmt_X(2)
                << Atom_Lines::F(r.V[0], 10, 6) << Atom_Lines::F(r.V[1], 10, 6) << Atom_Lines::F(r.V[2], 10, 6) << Atom_Lines::F(r.Coeff, 12, 6) << '\n';
    };
    // Uses the reader's numbering, from + 1 to from + count, and stops at Max_Amplitudes so that
    // no parameter past the table is touched. An amplitude without a stored label gets a blank
    // one.
    auto amplitudes = [&](int from, int count, int w) {
        for (int k = from + 1; k <= from + count && k <= Max_Amplitudes; ++k) {
            const std::string label = k <= int(pm.Further_Param_Labels.size()) ? pm.Further_Param_Labels[std::size_t(k - 1)] : "";
            out << Fmt_X(6) << Fixed_Text(label, 14)
                << Atom_Lines::F(job.phase_params.value[Phase_Params::Index(p, Phase_Slot::Amplitude(k), 1)],
                                 w, 6)
                << Atom_Lines::F(job.phase_params.code[Phase_Params::Index(p, Phase_Slot::Amplitude(k), 1)],
                                 w, 6)
                << '\n';
        }
    };
    out << "! Polarisation Vectors of Symmetry Modes for each atom \n"
        << "V_MODES " << Atom_Lines::I(pm.N_vector_modes, 4) << '\n'
        << "! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff\n";
    vectors(pm.Vector_Modes);
    if (magnetic) {
        out << "! Basis Vectors of Magnetic Symmetry Modes for each atom \n"
            << "M_MODES " << Atom_Lines::I(pm.N_magnetic_modes, 4) << '\n'
            << "! Nm  Atm     Irrep               Mx        My        Mz         Coeff\n";
        vectors(pm.Magnetic_Modes);
    }
    // Left out when there are no scalar modes; the reader then finds the A_MODES line here and
    // takes the count as 0.
    if (pm.N_scalar_modes > 0) {
        out << "! Basis functions of Occupational Symmetry Modes for each atom \n"
            << "O_MODES " << Atom_Lines::I(pm.N_scalar_modes, 4) << '\n'
            << "! No  Atm     Irrep          Occ_funct\n";
        for (const Mode_Scalar& r : pm.Scalar_Modes)
            out << Atom_Lines::I(r.No, 4) << Fmt_X(2) << Fixed_Text(r.Atm, 6) << Fmt_X(2) << Fixed_Text(r.Irrep, 12) << Fmt_X(2)
                << Atom_Lines::F(r.Occ_funct, 10, 6) << '\n';
    }
    const int n = pm.N_amplitudes;
    out << "! Amplitudes of Symmetry Modes  \n"
        << "A_MODES " << Atom_Lines::I(n, 4) << Fmt_X(4) << Flag_List(pm.Mode_Output_Flags, n) << '\n';
    // Written only if the line was given, and directly below the count line, because
    // Read_Max_Amplitude looks at that one line and no further.
    if (pm.Max_Amplitude_Given) out << "Max_Amplitude " << Atom_Lines::F(ph.Max_Amplitude, 9, 4) << '\n';
    amplitudes(0, n, 14);
    int mag = 0;
    if (magnetic) {
        mag = pm.N_magnetic_amplitudes;
        out << "! Amplitudes of Magnetic Symmetry Modes  \n"
            << "MA_MODES " << Atom_Lines::I(mag, 4) << '\n';
        if (pm.Max_Magnetic_Amplitude_Given) out << "Max_Amplitude " << Atom_Lines::F(pm.Max_Magnetic_Amplitude, 9, 4) << '\n';
        amplitudes(n, mag, 18);
    }
    // Both counts are needed: the reader looks for OA_MODES only after scalar modes, and takes a
    // missing line as no amplitudes.
    if (pm.N_scalar_modes > 0 && pm.N_scalar_amplitudes > 0) {
        out << "! Amplitudes of Occupational Symmetry Modes \n"
            << "OA_MODES " << Atom_Lines::I(pm.N_scalar_amplitudes, 4) << '\n'
            << "! No  Atm     Irrep               Occ_funct       \n";
        amplitudes(n + mag, pm.N_scalar_amplitudes, 14);
    }
}

}  // namespace Korvel
