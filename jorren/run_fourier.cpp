// Running fourier on the current input and showing its listing. The run is
// judged by fourier's exit code: a failed run loads nothing, so an older map
// of the same name is never taken for the new one.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "jorren/jorren.hpp"
#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/process.hpp"

namespace Jorren {

namespace {

const LTCX_UI::Dialog_Template& Running_Box() {
    using LTCX_UI::Control_Kind;
    static const LTCX_UI::Dialog_Template t{
        107, "", "", 8, 140, 30, {{1113, Control_Kind::Label, "Fourier Program is running...", 10, 10, 120, 10}}, 2};
    return t;
}

bool Exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(LTCX_Files::To_Path(name), ec);
}

// The last lines of " => " messages of a text file.
std::string Last_Messages(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> block, last;
    for (std::string line; LTCX_Lines::Get_Line(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t p = line.find_first_not_of(' ');
        if (p != std::string::npos && line.compare(p, 2, "=>") == 0) {
            block.push_back(line.substr(p));
        } else if (!block.empty()) {
            last = std::move(block);
            block.clear();
        }
    }
    if (!block.empty()) last = std::move(block);
    std::string text;
    for (std::size_t k = last.size() > 4 ? last.size() - 4 : 0; k < last.size(); ++k) text += "\n" + last[k];
    return text;
}

// Why a failed run refused its input, as its listing (written by this run,
// not left by an older one) tells it, followed by the listing's name; else
// as fourier said it on its console (a listing it could not write: a
// read-only folder). Empty when neither tells.
std::string Refusal_Of(const std::string& listing, std::filesystem::file_time_type started,
                       const std::filesystem::path& console) {
    std::error_code ec;
    const auto path = LTCX_Files::To_Path(listing);
    if (Exists(listing) && std::filesystem::last_write_time(path, ec) >= started && !ec)
        return Last_Messages(path) + "\n(listing: " + listing + ")";
    return console.empty() ? std::string() : Last_Messages(console);
}

}  // namespace

void Run_Fourier(Jorren_State& s) {
    Session_State& ss = s.session;
    LTCX_UI::Kit& k = s.kit;
    ss.calculations_done = false;
    if (ss.cancel_flag || ss.error_flag) return;
    LTCX_Process::Init_Err_Process();
    k.Set_Cursor(LTCX_UI::Cursor_Shape::Busy);
    k.Set_Status_Text(1, "Fourier Program is running...");
    const LTCX_UI::Window_Id box = k.Modeless_Load(Running_Box(), -1, -1);
    // A second's margin: the clock of the file system may be coarse.
    const auto started = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
    LTCX_Process::Process_Result r;
    std::string refusal;
    {
        // Its console kept aside: what it says there is the reason when it
        // could write no listing. The folder goes before any box is shown: a
        // program ended while the box is open (closed with its session,
        // stopped without a screen) would leave it in the temporary folder.
        const LTCX_Files::Scratch_Folder scratch("jorren_fourier");
        const std::filesystem::path console =
            scratch.Path().empty() ? std::filesystem::path() : scratch.Path() / "console.txt";
        r = LTCX_Process::Start_Program({s.fourier_program, s.map.input_name}, LTCX_Process::Wait_Mode::Poll,
                                        console.string(), s.map.work_dir);
        if (r.started) {
            // The window keeps repainting while fourier runs.
            while (!LTCX_Process::Check_Ended(r.pid, r)) {
                k.Process_Pending();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!r.exited || r.exit_code != 0)
                refusal = Refusal_Of(Replace_Extension(s.map.input_name, "fout"), started, console);
        }
    }
    if (box != LTCX_UI::No_Window) k.Modeless_Unload(box);
    k.Set_Status_Text(1, " ");
    k.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
    if (!r.started || !r.exited || r.exit_code != 0) {
        const std::string why = !r.started ? r.message : "exit code " + std::to_string(r.exit_code);
        // The box says why fourier refused, not only that it did.
        Show_Error_Message(s, "Error executing Fourier Calculations (" + why + ")" + refusal);
    } else {
        ss.calculations_done = true;
        k.Set_Menu_Enabled(Cmd_Plot, true);
        ss.modified = false;
        ss.cancel_flag = false;
    }
    // A listing of the current input may exist now, whatever the outcome.
    k.Set_Menu_Enabled(Cmd_Output_Fourier, Exists(Replace_Extension(s.map.input_name, "fout")) ||
                                               Exists(Replace_Extension(s.map.input_name, "out")));
    k.Set_Status_Text(2, "File: " + s.map.input_name);
}

void View_Output(Jorren_State& s) {
    Session_State& ss = s.session;
    Fourier_Map& m = s.map;
    LTCX_UI::Kit& k = s.kit;
    if (ss.output_window == 0) ss.output_window = -1;
    m.output_name.clear();
    if (!m.input_name.empty()) {
        for (const char* ext : {"fout", "out"}) {
            const std::string name = Replace_Extension(m.input_name, ext);
            if (Exists(name)) {
                m.output_name = name;
                break;
            }
        }
    }
    if (m.output_name.empty()) {
        const LTCX_UI::File_Choice c =
            k.Select_Open_File({"Load Output Fourier File", "Fourier Output |*.out;*.fout|", "", m.work_dir});
        if (!c.confirmed) return;
        m.output_name = c.path;
    }
    std::ifstream in(LTCX_Files::To_Path(m.output_name));
    if (!in) {
        Show_Error_Message(s, "Error opening the file " + m.output_name);
        return;
    }
    // The window shows one file: a second call replaces what it shows.
    if (ss.output_window > 0) k.Close_Child_Window(ss.output_window);
    ss.output_window = k.Open_Child_Window({"View of calculations", 800, 600, -1, -1});
    k.Open_Text_Pane(ss.output_window);
    for (std::string line; LTCX_Lines::Get_Line(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        k.Append_Line(ss.output_window, line);
    }
}

}  // namespace Jorren
