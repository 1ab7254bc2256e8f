// A newcomer's first starts: the toolbar's "Run Korvel" button, or
// Spectrel's "Run Tabrell", pressed on the recording kit in a process that
// the build links into its folder of every program, as it does the real
// toolbar and plotter. Prints "started <name> <program file>" for each
// program it started (then ends them) and every message box shown.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "spectrel/spectrel.hpp"
#include "tkr/toolbar_state.hpp"
#include "ui/recording_kit.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2 || (std::string(argv[1]) != "tkr" && std::string(argv[1]) != "spectrel")) {
        std::cerr << "usage: suite_start_probe tkr|spectrel\n";
        return 2;
    }
    const bool toolbar = std::string(argv[1]) == "tkr";
    LTCX_UI::Recording_Kit kit;
    LTCX_UI::Message press;
    press.type = LTCX_UI::Message_Type::Menu_Command;
    press.command = toolbar ? 40104 : 927;
    kit.messages = {press, LTCX_UI::Message{}};
    kit.box_answers.assign(20, LTCX_UI::Answer::Yes);  // "Do you really want to quit" and any notice
    if (toolbar) {
        TKR::TOOLBAR_STATE st;
        TKR::Init_Toolbar(st, "LINU");
        TKR::Toolbar_Main(kit, st, {});
    } else {
        Spectrel::Session s(kit);
        Spectrel::Start_Spectrel(s, {});
    }
    for (const std::string& box : kit.Calls_Named("Show_Message_Box")) std::cout << "box " << box << "\n";
    // The programs started: this process's children. A child may not have
    // reached its exec yet on a busy machine, so each is waited for until it
    // runs a program other than this one (at most 10 s).
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line;
        long parent = 0;
        fs::path exe;
        for (int tries = 0; tries < 200; ++tries) {
            std::ifstream in(e.path() / "stat");
            line.clear();
            std::getline(in, line);
            const std::size_t close = line.rfind(')');
            if (close == std::string::npos) break;
            std::istringstream rest(line.substr(close + 1));
            std::string state;
            rest >> state >> parent;
            if (parent != long(::getpid())) break;
            exe = fs::read_symlink(e.path() / "exe", ec);
            if (exe != self) break;
            ::usleep(50000);
        }
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || parent != long(::getpid())) continue;
        // Named by its program file: a program that starts itself again for
        // its threads runs on as "exe" by its process name.
        std::cout << "started " << exe.filename().string() << " " << exe.string() << "\n";
        ::kill(pid_t(std::stol(pid)), SIGKILL);
        ::waitpid(pid_t(std::stol(pid)), nullptr, 0);
    }
    return 0;
}
