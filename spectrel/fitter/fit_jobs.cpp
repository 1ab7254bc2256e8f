// The fitting commands that start from a file: the fitting input file
// chosen, checked on its first job, the data file asked, and each job
// handed to its run; and the starting parameters the dialog accepted,
// kept in the working folder.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/fitter/fit_run.hpp"
#include "spectrel/io/io.hpp"
#include "math/ascii.hpp"

namespace Spectrel {

namespace {

const char* const Title = "Spectrel message: ";

std::string Lower(std::string t) {
    LTCX_Ascii::To_Lower(t);
    return t;
}

// Positions count from 1, so p = 3 reads v[2]; 0, a negative p or one past the end gives none. The
// result refers to v or to the caller's none, so a temporary none must be copied within the same
// statement.
template <class T>
const T& At(const std::vector<T>& v, int p, const T& none) {
    return p >= 1 && p <= int(v.size()) ? v[std::size_t(p - 1)] : none;
}

// The file to read: a .new is read through a .pik copy of its name, which
// replaces an existing .pik only when the user agrees (else the .new is
// read itself).
std::filesystem::path Pik_To_Read(Session& s, const std::filesystem::path& chosen) {
    if (Lower(chosen.extension().string()) != ".new") return chosen;
    std::filesystem::path pik = chosen;
    pik.replace_extension(".pik");
    std::error_code ec;
    if (std::filesystem::exists(pik, ec)) {
        const LTCX_UI::Answer a = s.kit.Show_Message_Box({" The file " + pik.filename().string() +
                                                              " exists: replace it by a copy of " +
                                                              chosen.filename().string() + " ?",
                                                          Title, LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question, 1});
        if (a != LTCX_UI::Answer::Yes) return chosen;
    }
    std::string error;
    // A copy that fails is told in a box and the .new itself is read instead.
    if (LTCX_Files::Copy_Safely(chosen, pik, error)) return pik;
    Box(s, error, Title);
    return chosen;
}

// The steps both kinds share: the file chosen, its first job checked, the
// data file asked for a fit. The jobs read, or none (dialog_ok clear).
template <class Job>
bool Choose_Jobs(Session& s, bool tof, std::vector<Job>& jobs) {
    Spectrel_Params& st = s.st;
    Quenta_Jobs& q = Quenta_Jobs_Of(s);
    // Cleared before the first question and set again only at the end: the two quenta procedures
    // look at it afterwards to tell a cancelled or refused choice from one whose jobs were run.
    st.dialog_ok = false;
    const LTCX_UI::File_Choice c = s.kit.Select_Open_File(
        {"Select Profile fitting input file to edit", "Profile fitting input files|*.PIK;*.NEW;*.pik;*.new|", "",
         st.working_directory});
    if (!c.confirmed || c.path.empty()) return false;
    // The folder of the file becomes the working folder; the name keeps its case.
    const std::filesystem::path chosen = LTCX_Files::To_Path(c.path);
    st.working_directory = chosen.parent_path().string();
    const std::filesystem::path file = Pik_To_Read(s, chosen);
    q.source = chosen;
    // The reader follows tof while the list taken follows Job, so callers must give the two in
    // agreement. The choice by type is made at compile time because the two lists hold different
    // types.
    Pik_Read r = tof ? Read_Tof_Pik(file) : Read_Cw_Pik(file);
    if constexpr (std::is_same_v<Job, Tof_Pik_Job>)
        jobs = std::move(r.tof);
    else
        jobs = std::move(r.cw);
    if (jobs.empty()) {
        Box(s, r.error, Title);
        return false;
    }
    // Only the first job's instrument code is tested, and its format serves the data file of the
    // whole list; 0 is refused.
    const int format = Pik_Inst_Format(jobs.front().inst);
    if (format == 0) {
        Box(s, "!  Format non compatible with Spectrel !", Title);
        Box(s, chosen.string(), Title);
        return false;
    }
    const int jobt = jobs.front().jobt;
    // These two types fit measured points, so a data file is asked, once for all the jobs. Other
    // types take their job name from the input file.
    if (jobt == 1 || jobt == 2) {
        const Format_Entry* e = Find_Format(format);
        const std::string filter = e ? std::string(e->label) + "|" + e->filter + "|" : std::string("All files|*.*|");
        const LTCX_UI::File_Choice d = s.kit.Select_Open_File({"Select a data file:", filter, "", st.working_directory});
        if (!d.confirmed || d.path.empty()) return false;
        // Fit_Data prefers fit_data_file to file_name, and Read_Fit_Data loads the data with
        // fit_format when no pattern is there, so names and format are set together.
        st.file_name = st.last_data_file = st.fit_data_file = d.path;
        st.format_number = st.fit_format = format;
        std::string name = LTCX_Files::To_Path(d.path).string();
        const std::size_t dot = name.find_last_of('.'), slash = name.find_last_of("/\\");
        // A dot counts only after the last separator: "/runs.a/scan.dat" becomes "/runs.a/scan",
        // while "/runs.a/scan" stays whole.
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
        q.job_name = name;
    } else {
        q.job_name = chosen.stem().string();
    }
    st.fit_from_file = true;
    st.fit_file_cw = !tof, st.fit_file_tof = tof;
    st.dialog_ok = true;
    // A job that did not read ends the list: the jobs before it run.
    if (!r.error.empty()) Box(s, r.error, Title);
    return true;
}

// The last file chosen, without its folder.
std::string Bare_Selected(const Spectrel_Params& st) {
    return std::string(LTCX_Text::Stripped(LTCX_Files::To_Path(st.selected_file).filename().string()));
}

}  // namespace

// The entry is made on the first call and shared by later ones, which keeps the jobs' state
// between commands. The cast holds only while nothing else is stored under this key.
Quenta_Jobs& Quenta_Jobs_Of(Session& s) {
    auto& slot = s.dialog_tables["quenta jobs"];
    if (!slot) slot = std::make_shared<Quenta_Jobs>();
    return *static_cast<Quenta_Jobs*>(slot.get());
}

// Each job is loaded into the model and run through the routine table, whose entry sets failed
// anew; the loop does not look at it, so afterwards failed tells of the last job.
void cwl_profile_fitting_start(Session& s) {
    Quenta_Jobs& q = Quenta_Jobs_Of(s);
    std::vector<Cw_Pik_Job> jobs;
    if (!Choose_Jobs(s, false, jobs)) return;
    for (Cw_Pik_Job& j : jobs) {
        q.fit_nb_peaks = j.npeak;
        // Only raised here, so it stays on for the jobs that follow, whereas irf_requested is
        // assigned afresh for each job.
        if (j.constr != 0) q.constraints = true;
        q.irf_requested = j.irf != 0;
        // Globals 1 and 2 are S_L and D_L. With 0.02 and 0 the asymmetry becomes active in sum
        // mode; with 0 and 0.03 it becomes active and this job does not raise sum mode.
        const double sl = j.global[1].value, dl = j.global[2].value;
        if (sl > 1.0e-6 || dl > 1.0e-6) q.asymmetry_active = true;
        if (dl <= 1.0e-6) q.asymmetry_sum_mode = true, j.global[2].value = 0;
        // Copied after D_L may have been set to 0, so save_as_quenta_cwl_file writes the start
        // values of the last job run.
        q.cw = j;
        Load_Cw_Job(s.fitter.cw, j);
        s.fitter.cw.asymmetry_active = s.fitter.cw.asymmetry_active || q.asymmetry_active;
        s.fitter.cw.asymmetry_sum_mode = s.fitter.cw.asymmetry_sum_mode || q.asymmetry_sum_mode;
        s.fitter.cw.cond.constr = q.constraints;
        s.fitter.create_irf_file = q.irf_requested;
        Call(s, "cwl_profile_fitting");
    }
}

void tof_profile_fitting_start(Session& s) {
    Quenta_Jobs& q = Quenta_Jobs_Of(s);
    std::vector<Tof_Pik_Job> jobs;
    if (!Choose_Jobs(s, true, jobs)) return;
    for (const Tof_Pik_Job& j : jobs) {
        q.fit_nb_peaks = j.npeak;
        if (j.constr != 0) q.constraints = true;
        q.tof = j;
        Load_Tof_Job(s.fitter.tof, j);
        // Must come after Load_Tof_Job, which writes this flag too.
        s.fitter.tof.cond.constr = q.constraints;
        Call(s, "tof_profile_fitting");
    }
}

void save_as_quenta_cwl_file(Session& s) {
    Spectrel_Params& st = s.st;
    Quenta_Jobs& q = Quenta_Jobs_Of(s);
    Cw_Pik_Job j = q.cw;
    j.title = "TITLE: " + Bare_Selected(st);
    // The count of patterns picks the last one: with 3 patterns KV_format[2] is written, and 0
    // when there is no such entry.
    j.inst = At(st.KV_format, st.nb_patterns, 0);
    j.cont = 0;
    j.npeak = int(j.peaks.size()), j.nbac = int(j.bg.size());
    if (!Write_Cw_Pik(LTCX_Files::To_Path(st.working_directory) / "old_quenta_CWL.pik", {j}))
        Box(s, " Problem writing in the 'old_quenta_CWL.pik' file: please check file properties !", Title);
}

void save_as_quenta_tof_file(Session& s) {
    Spectrel_Params& st = s.st;
    Quenta_Jobs& q = Quenta_Jobs_Of(s);
    Tof_Pik_Job j = q.tof;
    j.title = "TITLE: " + Bare_Selected(st);
    j.inst = At(st.KV_format, st.nb_patterns, 0);
    j.cont = 0, j.constr = 0;
    // The counts are taken from the lists, so they agree with the peaks and background points
    // handed to the writer.
    j.npeak = int(j.peaks.size()), j.nbac = int(j.bg.size());
    if (!Write_Tof_Pik(LTCX_Files::To_Path(st.working_directory) / "old_quenta_TOF.pik", {j}))
        Box(s, " Problem writing in the 'old_quenta_TOF.pik' file: please check file properties !", Title);
}

void Install_Quenta_File_Routines(Session& s) {
    auto& r = s.routines;
    using Plain = void (*)(Session&);
    // The first pair is spelled out so that the list has a type. Each lambda copies the function
    // pointer, since the list is gone after the loop, and drops the text a routine is called with.
    for (const auto& [name, f] :
         {std::pair<const char*, Plain>{"cwl_profile_fitting_start", cwl_profile_fitting_start},
          {"tof_profile_fitting_start", tof_profile_fitting_start},
          {"save_as_quenta_cwl_file", save_as_quenta_cwl_file},
          {"save_as_quenta_tof_file", save_as_quenta_tof_file}})
        r[name] = [f = f](Session& ss, std::string_view) { f(ss); };
}

}  // namespace Spectrel
