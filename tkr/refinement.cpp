// The refinement run: the one start the toolbar waits for, followed by the
// programs the settings ask for on its results.
#include <fstream>
#include <sstream>

#include "tkr/toolbar_state.hpp"
#include "math/line_ends.hpp"
#include "tkr/toolbar_text.hpp"

namespace TKR {

namespace {

// Whether a control file needs a data file: not for several patterns
// (NPATT) or a pattern calculation (|job| > 1 on the line after "!Job"),
// looked for in the first five reads. A file that ends or cannot be read
// there needs data.
bool Data_Needed(const std::string& control_file) {
    std::ifstream in(LTCX_Files::To_Path(control_file));
    std::string line;
    for (int read = 0; read < 5; ++read) {
        if (!LTCX_Lines::Get_Line(in, line)) return true;
        const std::string head = line.substr(0, 20);
        if (head.find("NPATT") != std::string::npos) return false;
        if (head.find("!Job") != std::string::npos) {
            if (!LTCX_Lines::Get_Line(in, line)) return true;
            std::istringstream words(line);
            double job = 0;
            if (words >> job && (job > 1 || job < -1)) return false;
        }
    }
    return true;
}

bool Window_Build(const std::string& program) {
    const std::string p = Trim(program);
    return !p.empty() && (p[0] == 'w' || p[0] == 'W');
}

}  // namespace

void Run_Refinement(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    const std::string job = Trim(st.code_file);
    const bool window = Window_Build(st.refiner_program);
    if (job.empty()) {
        Run_Program(kit, st, st.refiner_program, Run_Mode::Detached, {}, !window);
        Refresh_File_Menus(kit, st);
        return;
    }
    if (!File_Exists(job + ".kvc")) {
        st.code_file.clear();
        Run_Program(kit, st, st.refiner_program, Run_Mode::Detached);
        Refresh_File_Menus(kit, st);
        return;
    }
    bool data_chosen = false;
    bool have_data = false;
    for (const char* ext : {".dat", ".xys", ".uxd", ".udf", ".csv", ".xrdml", ".int"})
        if (File_Exists(job + ext)) have_data = true;
    if (!have_data && Data_Needed(job + ".kvc")) {
        LTCX_UI::File_Request req;
        req.title = "Select data file";
        req.filter = "Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|";
        req.initial_name = st.data_file;
        const LTCX_UI::File_Choice c = kit.Select_Open_File(req);
        if (!c.confirmed) return;
        const std::size_t p = c.path.find_last_of(std::string("/") + st.dir_sep);
        st.data_file = Left_Adjust(p == std::string::npos ? c.path : c.path.substr(p + 1));
        if (p != std::string::npos) {
            std::error_code ec;
            std::filesystem::current_path(LTCX_Files::To_Path(c.path.substr(0, p + 1)), ec);
        }
        data_chosen = true;
    }
    // The job and the data file are separate arguments.
    std::vector<std::string> args;
    if (window) {
        args = {job};
        if (data_chosen) args.push_back(Trim(st.data_file));
    } else {
        args = {job, data_chosen ? Trim(st.data_file) : job, "lprompt"};
    }
    const Run_Result r = Run_Program(kit, st, st.refiner_program, Run_Mode::Wait, args, !window);
    // Follow-ups read the run's results: only after a run that ended well.
    if (!r.started) {
        Refresh_File_Menus(kit, st);
        return;  // Run_Program showed why
    }
    if (!r.exited || r.exit_code != 0) {
        LTCX_Message_Windows::Show_Error_Message(
            kit, st.messages,
            "The refinement of " + job + " did not end well (" +
                (r.exited ? "exit code " + std::to_string(r.exit_code) : r.message) +
                "): no programs are started on its results");
        Refresh_File_Menus(kit, st);
        return;
    }
    if (st.auto_fourier) Run_Fourier(kit, st);
    if (st.auto_spectrel2006) Start_Spectrel2006(kit, st, false);
    if (st.auto_spectrel) Start_Spectrel(kit, st, false);
    if (st.auto_vistaro) Start_Vistaro(kit, st, false);
    if (st.auto_vesta) Start_Vesta(kit, st, false);
    Refresh_File_Menus(kit, st);
}

}  // namespace TKR
