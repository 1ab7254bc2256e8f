// The run of Thermova: job code, banners, structure, cost description,
// restraints and refinement codes, observations, annealing conditions, the
// engine chosen by the number of configurations, and the solution files.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "annealing/simann_engines.hpp"
#include "annealing/simann_listings.hpp"
#include "bond_valence/bvs_energy_calc.hpp"
#include "crystal/atom_list_io.hpp"
#include "crystal/cell.hpp"
#include "formats/lcf_writer.hpp"
#include "formats/structure_frame.hpp"
#include "formats/structure_writers.hpp"
#include "math/command_line.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "messages_console/messages_console.hpp"
#include "refinement_codes/refinement_codes.hpp"
#include "symmetry/space_group_report.hpp"
#include "thermova/keywords.hpp"
#include "thermova/thermova_job.hpp"

namespace Thermova {

namespace MC = LTCX_Messages_Console;
namespace RC = LTCX_Refcodes;
namespace SA = LTCX_Simulated_Annealing;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

std::ostream& Thermova_Job::Lst() { return listing && *listing ? listing->Stream() : *MC::Console().out; }

namespace {

const char* const Banner[8] = {
    "                                         T H E R M O V A",
    "                     ------ Global Optimization by Simulated Annealing ------",
    "                             ------  of Crystal Structures  ------",
    "                              ---- Version 0.5 February-2015 ----",
    "    ****************************************************************************************",
    "    * Optimizes X-tal structures against combined cost functions described in a *.LCF file *",
    "    ****************************************************************************************",
    "                      (Created in December-2008, Updated in February 2015)"};

// The job's code is the name less its own extension: a folder named
// "job.lcf/" keeps its name.
void Cut_Lcf(std::string& code) {
    if (LTCX_String_Utilities::File_Extension(code) == ".lcf") code = LTCX_String_Utilities::Without_Extension(code);
}

double Cpu_Seconds() { return double(std::clock()) / double(CLOCKS_PER_SEC); }

// Restraints with sigma 0 would divide by zero in their term: each is
// refused with a message naming it, the others stay.
template <class R>
void Refuse_Zero_Sigma(std::vector<R>& list, int& count, std::string_view kind, const Thermova_Job& job) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        R& r = list[std::size_t(i)];
        if (!(r.Sigma > 0.0f)) {
            std::string names;
            for (int a : r.Atom_Numbers)
                if (a >= 1 && a <= job.Atm.N_Atoms) names += " " + job.Atm.Atom[std::size_t(a - 1)].Label;
            MC::Print_Text(" => " + std::string(kind) + " restraint with sigma 0 refused:" + names);
            continue;
        }
        list[std::size_t(kept++)] = r;
    }
    count = kept;
}

void Anti_Bump_Listing(const Thermova_Job& job, std::ostream& out) {
    const auto& ab = job.Anti_Bump_Relation;
    if (ab.empty()) return;
    out << "\n =>   Anti-Bump relations: " << Fmt_I(int(ab.size()), 5) << '\n'
        << " => Repulsion of the form: (dmin/d)**power \n\n"
        << "   N.A-Bump   Minimal-Distance   Power    Species1  Species2\n"
        << " ===========================================================\n";
    for (std::size_t i = 0; i < ab.size(); ++i)
        out << Fmt_I(int(i + 1), 7) << "        " << Fmt_F(ab[i].Dmin, 8, 4) << Fmt_I(ab[i].Power, 11)
            << "         " << ab[i].Spec1 << "         " << ab[i].Spec2 << '\n';
}

[[noreturn]] void Fatal(std::string_view first, std::string_view second = {}) {
    MC::Print_Text(first);
    if (!second.empty()) MC::Print_Text(second);
    MC::Finish_Program(1);
}

// The instruction lines of `lines`, one at a time: a vary line must leave
// every parameter it varies with a box to anneal in (low < high) and a
// starting step above 0. Without its step, or with one limit alone, it
// would anneal in a box of nothing or never move the parameter.
void Read_Annealing_Codes(const LTCX_Structure_Files::File_Lines_Type& lines, Thermova_Job& job) {
    const int last = std::clamp<int>(lines.nlines, 0, int(lines.line.size()));
    for (int ln = 1; ln <= last; ++ln) {
        RC::Read_RefCodes_Atoms(lines, ln, ln, job.Atm, job.SpG);
        if (RC::ERR_Codes) Fatal(" => " + std::string(Trimmed(RC::ERR_Codes_Mess)));
        const std::string& text = lines.line[std::size_t(ln - 1)];
        // An indented vary line is one too: the codes' reader takes it.
        if (!LTCX_Keyword_Table::Is_Line_Of(Keyword("vary"), text)) continue;
        const std::string_view line = LTCX_Text::Stripped(text);
        const auto& v = RC::Vectors;
        for (int k = 0; k < v.Num_Refined; ++k) {
            const auto& box = v.Refined_Limits[std::size_t(k)];
            if (box[0] < box[1] && box[2] > 0.0f) continue;
            Fatal(std::string(Keyword("vary").message) +
                  std::string(Trimmed(v.Refined_Name[std::size_t(k)])) + ": line " + std::to_string(ln) +
                  " of " + lines.name + ": " + std::string(line));
        }
    }
}

}  // namespace

void Set_Cost_And_Codes(Thermova_Job& job) {
    std::ostream& lst = job.Lst();
    RC::Allocate_RefCodes_Vectors(11 * job.Atm.N_Atoms);
    // 9: the cost description.
    Readn_Set_CostFunctPars(job, job.Lcf_Lines);
    if (job.Err_Cost) Fatal(Trimmed(job.Err_Cost_Mess));
    Write_CostFunctPars(job, lst);
    // 10 and 11: restraints and refinement codes.
    Set_Restraints_And_BVS_Flags(job);
    RC::Init_Err_Codes();
    for (auto& a : job.Atm.Atom) {
        a.X_Code = {0, 0, 0};
        a.X_Mult = {0.0f, 0.0f, 0.0f};
        a.Occ_Code = a.Biso_Code = 0;
        a.Occ_Mult = a.Biso_Mult = 0.0f;
        a.Aniso_Code.fill(0);
        a.Aniso_Mult.fill(0.0f);
    }
    // A refused instruction line ends the run: the reading stops at a bad
    // fix or vary line, and annealing what was read before it (or a box of
    // nothing) is not the job the file describes.
    Read_Annealing_Codes(job.Lcf_Lines, job);
    if (job.Restr_File_Given) Read_Annealing_Codes(job.Restr_Lines, job);
    auto& rs = RC::Restraints;
    Refuse_Zero_Sigma(rs.DFIX_Restraints, rs.Num_DFIX, "Distance", job);
    Refuse_Zero_Sigma(rs.AFIX_Restraints, rs.Num_AFIX, "Angle", job);
    Refuse_Zero_Sigma(rs.TFIX_Restraints, rs.Num_TFIX, "Torsion", job);
    // 12 and 13.
    Anti_Bump_Listing(job, lst);
    RC::Write_Refinable_Params(job.Atm, job.SpG, &lst);
    Set_Code_Owners(job);
}

namespace {

int Run(Thermova_Job& job, const std::vector<std::string>& words) {
    std::ostream& con = *MC::Console().out;
    // 1 to 3: job code and console banner.
    if (!words.empty()) job.Job_Code = words[0];
    Cut_Lcf(job.Job_Code);
    con << "\n\n";
    for (int i = 0; i < 8; ++i) {
        con << Banner[i] << '\n';
        if (i == 6 || i == 7) con << '\n';
    }
    con << '\n';
    if (words.empty()) {
        con << " => Code of the file xx.lcf (give xx): " << std::flush;
        std::string answer;
        if (!LTCX_Lines::Get_Line(*MC::Console().in, answer)) answer.clear();
        job.Job_Code = std::string(LTCX_Text::Stripped(answer));
        if (job.Job_Code.empty()) {
            con << "\n => No code given: nothing was optimised\n";
            return 1;
        }
        Cut_Lcf(job.Job_Code);
    }
    // A backslash that separates folders where the structure lies
    // (sub\CaTiO3) gives the code its path: the run's files go beside it.
    {
        const std::string found = LTCX_Files::To_Path(job.Job_Code + ".lcf").string();
        job.Job_Code = found.substr(0, found.size() - 4);
    }
    // 4: the listing.
    job.listing = std::make_unique<LTCX_Files::Output_File>(job.Job_Code + ".out");
    if (!*job.listing) Fatal(" => Error opening the file: " + job.listing->Path_And_Reason());
    std::ostream& lst = job.Lst();
    lst << "\n\n";
    for (int i = 0; i < 8; ++i) {
        lst << Banner[i] << '\n';
        if (i == 5 || i == 7) lst << '\n';
    }
    // 5 and 6: the structure.
    const std::string lcf = job.Job_Code + ".lcf";
    std::error_code ec;
    if (!std::filesystem::exists(lcf, ec))
        Fatal(" File: " + LTCX_Files::Whole_Path(lcf) + " does'nt exist!");
    LTCX_Structure_Files::Init_Err_Files();
    LTCX_Structure_Files::Readn_set_Xtal_Structure(lcf, job.Cell, job.SpG, job.Atm, "LCF", {}, &job.Lcf_Lines);
    if (LTCX_Structure_Files::ERR_Files) Fatal(LTCX_Structure_Files::ERR_Files_Mess);
    // 7 and 8.
    LTCX_Crystal_Metrics::Write_Crystal_Cell(job.Cell, lst);
    LTCX_Crystallographic_Symmetry::Write_SpaceGroup(job.SpG, lst);
    LTCX_Atom_Lists::Write_Atom_List(job.Atm, 0, lst);
    // 8 to 13.
    Set_Cost_And_Codes(job);
    // 14: keywords, observations, first structure factors.
    Set_Program_Keywords(job);
    Name_Look_Alikes(job);
    Set_Observations(job);
    // Annealing a cost of nothing moves every parameter at random and
    // writes the result as a solution.
    if (std::none_of(job.Icost.begin(), job.Icost.end(), [](int on) { return on == 1; }))
        Fatal(" => No cost term to optimise: no opti line of " + LTCX_Files::Whole_Path(lcf) +
              " names a term the job can compute");
    // Nothing to move: the engine would refuse an empty vector in its own
    // words (NPAR), naming neither the file nor what it lacks.
    if (RC::Vectors.Num_Refined < 1)
        Fatal(" => No parameter to optimise: no vary line of " + LTCX_Files::Whole_Path(lcf) +
              (job.Restr_File_Given ? " or of its restraints file" : "") + " names a parameter of the structure");
    // 15: annealing conditions.
    SA::Init_Err_SimAnn();
    SA::Set_SimAnn_Conditions(job.Lcf_Lines, job.Conditions);
    if (SA::ERR_SimAnn)
        Fatal(" => Error setting Simulated Annealing conditions", Trimmed(SA::ERR_SimAnn_Mess));
    SA::Write_SimAnn_Conditions(lst, job.Conditions);
    // 16 and 17: the engine.
    const double start = Cpu_Seconds();
    auto& vec = RC::Vectors;
    const int np = vec.Num_Refined;
    const SA::Cost_Procedure cost = [&job](std::span<const float> v, float& c) { General_Cost_Function(job, v, c); };
    SA::SimAnn_Output out;
    out.screen = [](std::string_view line) { MC::Print_Text(line); };
    if (job.Kvw_Given) {
        const std::string scene = std::string(Trimmed(job.Job_Code)) + ".kvw  " + std::string(Trimmed(job.Kvw_Cmd));
        out.improved = [&job, scene](std::span<const float> best, float c) { Write_KVW(job, scene, best, c); };
    }
    std::vector<std::string> names(vec.Refined_Name.begin(), vec.Refined_Name.begin() + np);
    const std::span<const int> bcond(vec.Refined_Condition.data(), std::size_t(np));
    const std::span<const std::array<float, 3>> lim(vec.Refined_Limits.data(), std::size_t(np));
    const std::span<const float> values(vec.Refined_Value.data(), std::size_t(np));
    SA::Init_Err_SimAnn();
    if (job.Conditions.num_conf == 1) {
        SA::Set_SimAnn_StateV(np, bcond, lim, names, values, job.Vs);
        if (SA::ERR_SimAnn)
            Fatal(" => Error setting Simulated Annealing State Vector", Trimmed(SA::ERR_SimAnn_Mess));
        SA::Write_SimAnn_State(lst, job.Vs, "INITIAL STATE");
        SA::Simanneal_Gen(cost, job.Conditions, job.Vs, lst, out);
        // An engine that refused its vector has found nothing to write.
        if (SA::ERR_SimAnn) Fatal(" => Error in Simulated Annealing", Trimmed(SA::ERR_SimAnn_Mess));
        SA::Write_SimAnn_State(lst, job.Vs, "FINAL STATE");
        LTCX_Atom_Lists::Copy_Atom_List(job.Atm, job.Atm_Sol);
        const std::string title = "  Best Configuration found by Simanneal_Gen,  cost=" + Fmt_F_Wide(job.Vs.cost, 12, 2);
        if (!LTCX_Structure_Files::Write_LCF_File(job.Job_Code + "_sol.lcf", job.Cell, job.SpG, job.Atm_Sol, title))
            job.Unwritten.push_back(std::string(Trimmed(LTCX_Structure_Files::ERR_Files_Mess)));
    } else {
        SA::SET_SIMANN_MSTATEV(np, job.Conditions.num_conf, bcond, lim, names, values, job.Vm);
        if (SA::ERR_SimAnn)
            Fatal(" => Error setting Simulated Annealing State Vector", Trimmed(SA::ERR_SimAnn_Mess));
        SA::Write_SimAnn_MState(lst, job.Vm, "INITIAL STATE");
        if (job.Local_Opt)
            SA::SANN_OPT_MULTICONF(cost, job.Conditions, job.Vm, lst, out);
        else
            SA::SIMANNEAL_MULTICONF(cost, job.Conditions, job.Vm, lst, out);
        if (SA::ERR_SimAnn) Fatal(" => Error in Simulated Annealing", Trimmed(SA::ERR_SimAnn_Mess));
        SA::Write_SimAnn_MState(lst, job.Vm, "FINAL STATE", true);
        LTCX_Atom_Lists::Copy_Atom_List(job.Atm, job.Atm_Sol);
        for (int i = 1; i <= job.Conditions.num_conf; ++i) {
            const std::string file = job.Job_Code + "_sol" + Fmt_I(i, 2, 2) + ".lcf";
            const auto conf = job.Vm.Value(i);
            std::copy(conf.begin(), conf.begin() + np, vec.Refined_Value.begin());
            RC::Vector_To_Atom_Params(job.Atm_Sol, "V");
            const std::string title = "  Configuration #" + Fmt_I(i, 2) + " found by SimAnneal_MultiConf,  cost=" +
                                      Fmt_F_Wide(job.Vm.cost[std::size_t(i - 1)], 12, 2);
            if (!LTCX_Structure_Files::Write_LCF_File(file, job.Cell, job.SpG, job.Atm_Sol, title))
                job.Unwritten.push_back(std::string(Trimmed(LTCX_Structure_Files::ERR_Files_Mess)));
        }
    }
    // 18 and 19: the final costs and listings.
    Write_FinalCost(job, lst);
    LTCX_Atom_Lists::Write_Atom_List(job.Atm, 0, lst);
    if (job.Icost[C_Fobs]) Write_Fobs_Fcal_List(job, lst);
    if (job.Icost[C_FoFc]) Write_Gobs_Fcal_List(job, lst);
    if (job.Icost[C_Dis] || job.Icost[C_Ang] || job.Icost[C_Tor]) RC::Write_Restraint_Costs(job.Atm, &lst);
    if (job.Icost[C_BVS] || job.Icost[C_Coulomb])
        LTCX_BVS_Energy_Calc::Calc_BVS(job.Bv_Conf_List, lst, std::nullopt, job.Job_Code);
    if (job.Icost[C_Prof] || job.Icost[C_WProf]) {
        std::string prf_error;
        if (!Write_Profiles_Prf(job, prf_error)) job.Unwritten.push_back(prf_error);
    }
    // 20: the CIF file.
    const std::string cif_title = " CIF file generated by Thermova ";
    LTCX_Structure_Files::Init_Err_Files();
    LTCX_Structure_Files::Write_CIF_Template(job.Job_Code + "_gen.cif", 2, cif_title, job.Cell, job.SpG, job.Atm);
    if (LTCX_Structure_Files::ERR_Files) job.Unwritten.push_back(std::string(Trimmed(LTCX_Structure_Files::ERR_Files_Mess)));
    // 21: the VESTA file.
    std::string vesta_error;
    if (!Write_Vesta_Import(job, cif_title, vesta_error)) job.Unwritten.push_back(vesta_error);
    // Every file that could be written is: those that could not are named, and the run fails.
    if (!job.Unwritten.empty()) {
        for (const std::string& why : job.Unwritten) {
            con << " => " << Trimmed(why) << '\n';
            lst << " => " << Trimmed(why) << '\n';
        }
        Fatal(" => Thermova finished in error: " + std::to_string(job.Unwritten.size()) + " result file(s) not written");
    }
    // 22 and 23: closing lines.
    const double cpu = Cpu_Seconds() - start;
    con << " Normal End of: PROGRAM FOR OPTIMIZING X-TAL STRUCTURES \n"
        << " Results in File: " << Trimmed(job.Job_Code) << ".out\n"
        << "  CPU-Time: " << Fmt_F(cpu, 10, 2) << " seconds\n"
        << "  CPU-Time: " << Fmt_F(cpu / 60.0, 10, 2) << " minutes\n";
    lst << "\n  CPU-Time: " << Fmt_F(cpu, 10, 2) << " seconds\n";
    MC::Finish_Program(0);
}

}  // namespace

int THERMOVA_MAIN(std::span<const std::string> args, Thermova_Job* given_job) {
    static constexpr std::string_view Usage = " => Usage: thermova [--no-wait] [code[.lcf]]";
    std::ostream& con = *MC::Console().out;
    const LTCX_Command_Line::Command_Line cmd =
        LTCX_Command_Line::Read_Command_Line(args,
                                             {.program = "thermova",
                                              .usage = Usage,
                                              .version = "Thermova (Version 0.5 February-2015)",
                                              .no_wait = true,
                                              .keywords = All_Keywords},
                                             con, con);
    if (cmd.no_wait) MC::Console().no_wait = true;
    if (cmd.exit_code) return *cmd.exit_code;
    if (cmd.words.size() > 1) {
        con << Usage << '\n';
        return 2;
    }
    std::unique_ptr<Thermova_Job> own;
    if (!given_job) own = std::make_unique<Thermova_Job>();
    Thermova_Job& job = given_job ? *given_job : *own;
    int code = 0;
    try {
        code = Run(job, cmd.words);
    } catch (const MC::Program_Finished& end) {
        code = end.exit_code;
    }
    // The listing is kept whatever ended the run, so that it shows why.
    if (job.listing && *job.listing) {
        if (!job.listing->Commit()) {
            con << " => " << job.listing->Error() << '\n';
            if (code == 0) code = 1;  // the listing not written fails the run
        }
    }
    job.listing.reset();
    return code;
}

}  // namespace Thermova
