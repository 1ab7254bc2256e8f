// Program starts: every start is one argument vector handed to the
// state's starter. Settings that hold a command (the console prefix, the
// editor, the browser) are split into words once, quotes grouping words;
// a file name is always one argument, whatever it holds.
#include <chrono>
#include <ostream>
#include <thread>

#include "tkr/toolbar_state.hpp"
#include "tkr/toolbar_text.hpp"

namespace TKR {

std::vector<std::string> Split_Words(std::string_view text) { return LTCX_Process::Setting_Words(text); }

std::vector<std::string> Program_Argv(const TOOLBAR_STATE& st, std::string_view program,
                                      const std::vector<std::string>& args, bool console) {
    const std::string name = Trim(program);
    // A program name with quotes is a user's own quoting of a path (with
    // options after it); without quotes the name is one word, blanks and all.
    std::vector<std::string> prog =
        name.find_first_of("\"'") != std::string::npos ? Split_Words(name) : std::vector<std::string>{name};
    prog.insert(prog.end(), args.begin(), args.end());
    // KORVEL names the data folder: a suite program is found as the
    // programs find each other.
    if (console) return LTCX_Process::In_Terminal(Split_Words(st.console_prefix), std::move(prog), st.os_tag == "WIND");
    return prog;
}

Run_Result Run_Program(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view program, Run_Mode mode,
                       const std::vector<std::string>& args, bool console) {
    using LTCX_Process::Wait_Mode;
    Run_Result out;
    if (Trim(program).empty()) return out;
    const std::vector<std::string> argv = Program_Argv(st, program, args, console);
    LTCX_Process::Process_Result r = st.starter(argv, mode == Run_Mode::Detached ? Wait_Mode::No_Wait : Wait_Mode::Poll);
    out.started = r.started;
    out.message = r.message;
    if (!r.started) {
        if (out.message.empty()) out.message = "Cannot start the program " + argv.front();
        LTCX_Message_Windows::Show_Error_Message(kit, st.messages, out.message);
        return out;
    }
    if (mode != Run_Mode::Detached) {
        // The window keeps repainting while the program runs; other events
        // wait until it has ended.
        while (!r.exited && r.exit_code < 0 && !st.end_check(r.pid, r)) {
            kit.Process_Pending();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        out.exited = r.exited;
        out.exit_code = r.exit_code;
        out.message = r.message;
    }
    return out;
}

Run_Result Run_Setting(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view setting,
                       const std::vector<std::string>& extra) {
    std::vector<std::string> words = Split_Words(setting);
    if (words.empty()) return {};
    const std::string program = words.front();
    words.erase(words.begin());
    words.insert(words.end(), extra.begin(), extra.end());
    // Quoted, so that Program_Argv takes the program as the one word it is.
    return Run_Program(kit, st, "\"" + program + "\"", Run_Mode::Detached, words);
}

Run_Result Run_In_Console(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view prefix,
                          std::vector<std::string> command) {
    std::vector<std::string> words = LTCX_Process::In_Terminal(Split_Words(prefix), std::move(command), st.os_tag == "WIND");
    if (words.empty()) return {};
    const std::string program = words.front();
    words.erase(words.begin());
    return Run_Program(kit, st, "\"" + program + "\"", Run_Mode::Detached, words);
}

void Edit_File(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view file) {
    const std::string name = Trim(file);
    if (Trim(st.editor_program).empty()) {
        if (st.edit_window > 0) return;
        // The kit's editor window runs its own loop until it is closed.
        st.edit_window = 1;
        LTCX_UI::Child_Window_Spec spec;
        spec.title = "Korvel Suite Editor";
        kit.Edit_File(spec, name);
        st.edit_window = -1;
        return;
    }
    std::vector<std::string> args;
    if (!name.empty()) args.push_back(name);
    Out(st) << "Prog_Editor: " << Trim(st.editor_program) << (name.empty() ? "" : " ") << name << "\n";
    Run_Setting(kit, st, st.editor_program, args);
}

void Open_Web_Page(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view address) {
    Run_Setting(kit, st, st.browser_program, {Trim(address)});
}

}  // namespace TKR
