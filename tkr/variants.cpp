// Which file of the job each program of the suite is started on: the first
// existing name of a fixed list of variants.
#include "tkr/toolbar_state.hpp"
#include "tkr/toolbar_text.hpp"

namespace TKR {

namespace {

// The order of the suffixes is the order of preference. The name comes back complete, and an empty
// result means that none exists, which Start_On takes as its sign.
std::string First_Existing(const std::string& code, const std::vector<std::string>& suffixes) {
    for (const std::string& s : suffixes)
        if (File_Exists(code + s)) return code + s;
    return {};
}

// The code up to its first "_new", or the code itself.
std::string Base_Code(const std::string& code, bool& has_new) {
    // Everything from the first "_new" on is dropped, so abc_new2 also gives abc.
    const std::size_t p = code.find("_new");
    has_new = p != std::string::npos;
    return has_new ? code.substr(0, p) : code;
}

// The shared end of the starters. A file found is passed as the one argument. Without one, an
// automatic start does nothing, while a start the user asked for shows the message, if there is
// one, and then opens the program empty.
void Start_On(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, const std::string& program, const std::string& file,
              bool on_request, const char* sorry) {
    if (!file.empty()) {
        Run_Program(kit, st, program, Run_Mode::Detached, {file});
        return;
    }
    if (!on_request) return;
    if (sorry) LTCX_Message_Windows::Show_Error_Message(kit, st.messages, sorry);
    Run_Program(kit, st, program, Run_Mode::Detached);
}

}  // namespace

void Start_Spectrel(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, bool on_request) {
    const std::string code = Trim(st.code_file);
    Start_On(kit, st, "spectrel", First_Existing(code, {".prf", "_1.prf", ".dat"}), on_request,
             "Sorry, good file for Spectrel not found!");
}

void Start_Spectrel2006(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, bool on_request) {
    const std::string code = Trim(st.code_file);
    std::string file = First_Existing(code, {".prf", "_1.prf", ".dat", ".xys", ".xy", "1.prf"});
    if (file.empty()) {
        bool has_new = false;
        const std::string base = Base_Code(code, has_new);
        // Tried only when the plain names all failed. For abc_new these are abc.prf and then
        // abc_NP01.prf; for job it is job_NP01.prf alone.
        file = has_new ? First_Existing(base, {".prf", "_NP01.prf"}) : First_Existing(code, {"_NP01.prf"});
    }
    Start_On(kit, st, "spectrel-2006", file, on_request, "Sorry, good file for Spectrel-2006 not found!");
}

void Start_Vistaro(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, bool on_request) {
    const std::string code = Trim(st.code_file);
    // A .kvw file is preferred to .lcf: with job.lcf and job1.kvw present, job1.kvw is passed.
    Start_On(kit, st, "vistaro", First_Existing(code, {".kvw", "1.kvw", ".lcf"}), on_request, nullptr);
}

void Start_Jorren(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    const std::string code = Trim(st.code_file);
    // The request flag is fixed to true, so the program opens even when no file is found. A blank
    // code skips the search, or a file named just .inp would be taken for the job's.
    Start_On(kit, st, "jorren", code.empty() ? std::string() : First_Existing(code, {".inp", ".bin"}), true,
             nullptr);
}

void Start_Vesta(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, bool on_request) {
    const std::string code = Trim(st.code_file);
    bool has_new = false;
    const std::string base = Base_Code(code, has_new);
    std::string file;
    // Only names that exist are passed: a code with "_new" whose base has a
    // .vesta file but no CIF gets code.vesta only when that file is there.
    if (has_new && File_Exists(base + ".vesta") && File_Exists(base + ".cif"))
        file = base + ".vesta";
    else if (File_Exists(code + ".vesta"))
        file = code + ".vesta";
    else
        file = First_Existing(code, {".cif", ".pgrid", "1.mcif", "2.mcif", "3.mcif"});
    // A blank vesta_program is passed on as it is, since Run_Program starts nothing for a blank
    // name.
    Start_On(kit, st, Trim(st.vesta_program), file, on_request, nullptr);
}

// A single code.inp is run alone and the numbered files are then ignored. Each run is waited for,
// so the runs follow one another and do not overlap.
void Run_Fourier(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    const std::string code = Trim(st.code_file);
    if (File_Exists(code + ".inp")) {
        Run_Program(kit, st, "fourier", Run_Mode::Hidden_Wait, {code + ".inp"});
        return;
    }
    for (int i = 1; i <= 9; ++i) {
        const std::string name = code + "_" + std::to_string(i) + ".inp";
        // The numbers must run on from 1, as the first gap ends the series: with job_1.inp,
        // job_2.inp and job_4.inp, only the first two are run.
        if (!File_Exists(name)) return;
        Run_Program(kit, st, "fourier", Run_Mode::Hidden_Wait, {name});
    }
}

}  // namespace TKR
