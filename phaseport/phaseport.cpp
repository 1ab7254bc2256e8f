// The program flow: command line, reset of the tables, pattern settings,
// phases, profile values, resolution files, and the control file written
// last, only when everything before has been read.
#include "math/files.hpp"
#include "phaseport/phaseport.hpp"

#include "model/kvc_model.hpp"
#include "math/command_line.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"

namespace Phaseport {

using Korvel::Phase_Params;
using LTCX_Text::Trimmed;

namespace {

constexpr const char* Usage_Text =
    " => The program should be invoked with the name of a CIF file or a buffer file!";
constexpr const char* Help_Text =
    " Usage: phaseport name.cif [irf-kind [irf-file]] | list.buf [irf-kind [irf-file]] | -file buffer [--no-wait]\n";

// Phase and pattern count from 1 here; the returned reference lets callers assign straight into
// the parameter table.
float& PV(Korvel::Job_State& job, int phase, int k, int n) { return job.phase_params.value[Phase_Params::Index(phase, k, n)]; }

// Prints the message left in ERR_Conv_Mess by the routine that failed, then returns status 1 for
// the caller to pass on.
int Conv_Failure(Phaseport_State& st) {
    *st.Console << " => ERROR: " << Trimmed(st.ERR_Conv_Mess) << '\n' << " => Program finished in error ...\n";
    return WAIT_AND_STOP(st, 1);
}

// Starting values of the CIF and list modes.
void Set_Starting_Values(Phaseport_State& st) {
    // Needs st.IRF_Kind already read, and must run after INIT_ALL_VALUES and before the phases are
    // read, since it zeroes Nat of each phase. Buffer mode does not come here: READ_PATTERN_BUFFER
    // makes its own settings.
    Korvel::Job_State& job = st.job;
    job.dims.NumPATT = 1;
    job.kvc_frame.Single_Pattern_Layout = true;
    const Korvel::Job_Values k = Korvel::Job_Values_In(job);
    k.Kvc = 1;
    k.Dum = k.NLI = k.Rpa = k.Sym = k.Sho = 0;
    k.Opt = 0;
    k.Aut = 1;
    for (Korvel::Pattern_Entry& p : job.patt.pattern) {
        p.Job = p.Nsc = p.Iwg = p.Ls1 = p.Ls2 = p.Ls3 = p.Hkl = p.Fou = p.Ana = 0;
        p.Npr = 7;
        p.Nba = 5;   // Chebyshev background, Nba -5
        p.Nba_Sign = -1;
        p.Nex = 2;
        p.Nor = 1;
        p.Prf = 3;
        p.Ins = 10;
        // A kind other than 0 later makes Run_Phaseport call READ_IRF and Set_Profile_Values zero
        // U, V, W and X.
        p.Res = st.IRF_Kind;
    }
    Korvel::Pattern_Entry& p1 = job.patt.pattern[0];
    p1.Thmin = 11.0f;
    p1.Step = 0.02f;
    p1.Thmax = 120.0f;
    p1.Wdt = 15.0f;
    p1.AsyLim = 180.0f;
    p1.Cthm = p1.muR = p1.muR2 = p1.Rpolarz = 0.0f;
    job.globals.value[Korvel::Pattern_Globals::Index(14, 1)] = 100.0f;
    for (int ph = 1; ph <= Max_Phases; ++ph) {
        job.stfac.phase[std::size_t(ph - 1)].Jbt = 0;
        job.phase.phase[std::size_t(ph - 1)].Nat = 0;
        for (int n = 1; n <= job.npatt; ++n) job.phase.In_Pattern(ph, n).Irf = 0;
        job.phase.In_Pattern(ph, 1).Npr = 7;
        job.phase.In_Pattern(ph, 1).Contribution = 1;
    }
}

}  // namespace

// Fills the profile values of pattern p, counted from 1, for phases 1 to Nph, so Nph must be set
// first. The order matters: table values, then the zeros for a resolution file, then those for
// integrated data, each overriding the one before.
void Set_Profile_Values(Phaseport_State& st, int p) {
    Korvel::Job_State& job = st.job;
    const Korvel::Pattern_Entry& pe = job.patt.pattern[std::size_t(p - 1)];
    struct Values { bool scale; float Scale, U, V, W, X; };
    const Values* v = nullptr;
    static constexpr Values xray{true, 0.00001f, 0.004133f, -0.007618f, 0.006255f, 0.018961f};
    static constexpr Values neutron{true, 0.005f, 0.014569f, -0.03745f, 0.047493f, 0.008718f};
    static constexpr Values tof{false, 0.0f, 0.0f, 33.027f, 3.032f, 0.0f};
    // A calculated pattern shares the table of its measured kind: Job 0 and 2, 1 and 3, -1 and -3.
    // With another Job v stays null and the table step is skipped.
    if (pe.Job == 0 || pe.Job == 2) v = &xray;
    else if (pe.Job == 1 || pe.Job == 3) v = &neutron;
    else if (pe.Job == -1 || pe.Job == -3) v = &tof;
    for (int ph = 1; ph <= Korvel::Job_Values_In(job).Nph; ++ph) {
        if (v) {
            // The tof table has scale false, so the Scale already present is kept rather than
            // replaced by the 0.0 of the table.
            if (v->scale) PV(job, ph, Phase_Params::Scale, p) = v->Scale;
            PV(job, ph, Phase_Params::U, p) = v->U;
            PV(job, ph, Phase_Params::V, p) = v->V;
            PV(job, ph, Phase_Params::W, p) = v->W;
            PV(job, ph, Phase_Params::X, p) = v->X;
        }
        // The resolution file gives the instrumental shape.
        if (pe.Res != 0)
            for (int k : {Phase_Params::U, Phase_Params::V, Phase_Params::W, Phase_Params::X}) PV(job, ph, k, p) = 0.0f;
        PV(job, ph, 12, p) = 1.0f;   // Pref1
    }
    // Must follow the loop above, which has just set parameter 12 to 1 and may have filled U, V
    // and W.
    if (pe.Int != 0) {
        for (int ph = 1; ph <= Korvel::Job_Values_In(job).Nph; ++ph) {
            for (int k : {2, Phase_Params::U, Phase_Params::V, Phase_Params::W}) PV(job, ph, k, p) = 0.0f;
            for (int k = 13; k <= 19; ++k) PV(job, ph, k, p) = 0.0f;   // Ext1 to Ext7
        }
        // Runs to Max_Phases, not Nph. Ext_Model has no pattern index, so one integrated pattern
        // clears it for the phase in all patterns.
        for (int ph = 1; ph <= Max_Phases; ++ph) {
            PV(job, ph, 12, p) = 0.0f;
            job.crystal.phase[std::size_t(ph - 1)].Ext_Model = 0;
        }
    }
}

// Does not end the process: it returns the status unchanged, and callers must return it in turn.
// At the end of the input getline comes back at once, so the prompt cannot hang there.
int WAIT_AND_STOP(Phaseport_State& st, int status) {
    if (!st.No_Wait) {
        *st.Console << "\n => Press <enter> to finish " << std::flush;
        std::string line;
        std::getline(*st.Input, line);
    }
    *st.Console << '\n';
    return status;
}

// Returns the exit status: 0 when finished, 1 when reading or writing fails, 2 for unusable
// arguments, or the code set by the command line reader. Command line results go into st first,
// then job is initialised and filled, and WRITE_KVC comes after all input.
int Run_Phaseport(Phaseport_State& st, std::span<const std::string> args) {
    std::ostream& out = *st.Console;
    static constexpr std::string_view own_options[] = {"-file"};
    constexpr LTCX_Command_Line::Program_Line program_line{.program = "phaseport",
                                                           .usage = Help_Text,
                                                           .version = "phaseport (Version: December 2026)",
                                                           .no_wait = true,
                                                           .own_options = own_options};
    const auto words = LTCX_Command_Line::Read_Command_Line(args, program_line, out, out);
    // Set before the exit code is looked at, because WAIT_AND_STOP reads it. Exit code 0 returns
    // without the pause.
    st.No_Wait = words.no_wait;
    if (words.exit_code) return *words.exit_code == 0 ? 0 : WAIT_AND_STOP(st, *words.exit_code);
    Korvel::Job_State& job = st.job;
    Korvel::Shell_State& sh = job.shell;

    st.Command.clear();
    // Joining with single blanks restores a buffer name that was split into words: -file my
    // list.buf gives the name "my list.buf". All that follows -file belongs to the name.
    for (const std::string& w : words.words) st.Command += (st.Command.empty() ? "" : " ") + w;
    // The blank is part of the search, so a bare -file at the end is not buffer mode and ends in
    // the usage message. The 6 below is the length of this key.
    const std::size_t file_at = st.Command.find("-file ");
    const bool buffer_mode = file_at != std::string::npos;
    std::string base;
    if (buffer_mode) {
        st.Buffer_Name = st.Command.substr(file_at + 6);
        st.Buffer_Name.erase(0, st.Buffer_Name.find_first_not_of(' '));
    } else {
        if (words.words.empty()) return out << Usage_Text << '\n', WAIT_AND_STOP(st, 2);
        const std::string& first = words.words[0];
        st.PHASE_FILES[0] = first;
        if (const std::size_t at = Find_Extension(first, ".buf"); at != std::string::npos) {
            base = first.substr(0, at);
            if (!READ_PHASE_LIST(st, first)) return Conv_Failure(st);
        } else if (const std::size_t at = Find_Extension(first, ".cif"); at != std::string::npos) {
            // For x.cif, PHASE_FILES[1] is x.cif, while PHASE_FILES[0] and base become x. Entry 0
            // names the source; the phases start at entry 1.
            st.N_Phases = 1;
            st.PHASE_FILES[1] = first;
            st.PHASE_FILES[0] = base = first.substr(0, at);
        } else {
            out << Usage_Text << '\n';
            return WAIT_AND_STOP(st, 2);
        }
        st.SOURCE_NAME = st.PHASE_FILES[0];
        if (words.words.size() >= 2) {
            st.IRF_Kind_Text = LTCX_Text::Fixed_Text(words.words[1], 25);
            // The kind is kept in st, not in job, so INIT_ALL_VALUES below cannot reset it before
            // Set_Starting_Values copies it.
            if (!LTCX_Lines::Text_List(st.IRF_Kind_Text).Next(st.IRF_Kind)) {
                out << " => Bad number for the IRF file !\n";
                return WAIT_AND_STOP(st, 2);
            }
        }
    }

    // Has to precede every setting made in job below, the resolution file name included.
    Korvel::INIT_ALL_VALUES(job);
    sh.IRF_FILE_NAME[1].clear();
    if (!buffer_mode && words.words.size() >= 3) sh.IRF_FILE_NAME[1] = std::string(Trimmed(words.words[2]));

    if (buffer_mode) {
        // Also sets Output_Name, the title and the file names, which the other branch sets itself.
        if (!READ_PATTERN_BUFFER(st, st.Buffer_Name)) return Conv_Failure(st);
    } else {
        st.Output_Name = base + ".kvc";
        Korvel::Job_Values_In(job).Title = Source_Title(st, st.SOURCE_NAME);
        sh.CODEFIL[1] = base;
        sh.DATA_EXT[1] = ".dat";
        Set_Starting_Values(st);
    }

    // Set_Profile_Values loops up to this Nph, and both modes have settled N_Phases by now.
    Korvel::Job_Values_In(job).Nph = st.N_Phases;
    for (int i = 1; i <= st.N_Phases; ++i)
        if (!READ_STRUCTURE_PHASE(st, i, st.PHASE_FILES[std::size_t(i)], "N")) return Conv_Failure(st);

    for (int p = 1; p <= job.dims.NumPATT; ++p) {
        Set_Profile_Values(st, p);
        if (job.patt.pattern[std::size_t(p - 1)].Res == 0) continue;
        // Clears an earlier error, so that Run_Failed speaks of this pattern's READ_IRF.
        Korvel::Clear_Run_Error(job);
        Korvel::READ_IRF(job, p);
        if (Korvel::Run_Failed(job)) {
            // The buffer's record of the pattern, when it came from one.
            const std::string where = std::size_t(p) < st.IRF_Where.size() ? st.IRF_Where[std::size_t(p)] : "";
            const std::string_view name = Trimmed(sh.IRF_FILE_NAME[std::size_t(p)]);
            out << " => Error found in reading IRF file:" << (name.empty() ? "" : " ") << name << where << '\n'
                << "   " << Trimmed(Korvel::Run_Error_Text(job)) << '\n';
            return WAIT_AND_STOP(st, 1);
        }
    }

    // The writer's target: the job code + ".kvc", the previous file kept as .old.
    sh.CODEFIL[0] = st.Output_Name.substr(0, st.Output_Name.size() - 4);
    // A buffer's structure file in another folder (../colleague/x.cif) puts
    // the control file there: said on the screen, the file there kept.
    if (buffer_mode) {
        // Asked before WRITE_KVC, while stopping still leaves the target unwritten. The note is
        // shown even when the run then stops.
        const LTCX_Files::Outside_Write outside = LTCX_Files::Before_Writing_Outside(st.Buffer_Name, st.Output_Name);
        if (!outside.note.empty()) out << outside.note << '\n';
        if (!outside.kept) {
            out << " => ERROR: " << outside.error << ": nothing is written\n => Program finished in error ...\n";
            return WAIT_AND_STOP(st, 1);
        }
    }
    Korvel::Job_Values_In(job).Kvc = 1;
    Korvel::Set_Global_Chi2(job, 999999.0f);
    // A nonzero result is the line of the control file whose value is not finite; 0 lets the run
    // go on.
    if (const int line = Korvel::WRITE_KVC(job)) {
        out << " => ERROR: the value to be written at line " << line << " of " << st.Output_Name
            << " is not a finite number: nothing is written\n => Program finished in error ...\n";
        return WAIT_AND_STOP(st, 1);
    }
    // This state lives outside st and job. A code left in it, or a pending routine, ends the run
    // with status 1 although WRITE_KVC returned 0; the format report is shown in preference.
    auto& fmt = LTCX_String_Utilities::FindFMT_State;
    if (fmt.code != 0 || !Korvel::Pending_Routines(job).empty()) {
        out << " => ERROR: "
            << (fmt.code != 0 ? std::string(Trimmed(fmt.report[0])) : "not yet built: " + Korvel::Pending_Routines(job).front()) << '\n'
            << " => Program finished in error ...\n";
        return WAIT_AND_STOP(st, 1);
    }
    out << " => Program finished normally ...\n";
    return WAIT_AND_STOP(st, 0);
}

// Each call starts from a default state; a caller that needs its own streams or wants the results
// calls Run_Phaseport with its own state.
int PHASEPORT_MAIN(std::span<const std::string> args) {
    Phaseport_State st;
    return Run_Phaseport(st, args);
}

}  // namespace Phaseport
