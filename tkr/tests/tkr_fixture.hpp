// A toolbar on the recording kit in a scratch folder, with a recording
// starter and a scripted environment.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tkr/toolbar_state.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace tkr_test {

namespace fs = std::filesystem;

// Gives a test a toolbar state whose surroundings it controls: environment lookups read the env
// map, starts are recorded in starts and waits, and text goes to out. The constructor makes home
// and work in a numbered scratch folder, so equal names do not clash, and moves the process into
// work; the destructor moves back, then deletes the folder. Set env and write settings files
// before Init. The lambdas hold this, so a copied fixture would still use the first one's members.
struct Toolbar_Fixture {
    // Initialised before the constructor's body changes the folder, so it holds the place to
    // return to.
    fs::path old_cwd = fs::current_path();
    fs::path dir;
    LTCX_UI::Recording_Kit kit;
    TKR::TOOLBAR_STATE st;
    std::map<std::string, std::string> env;
    std::vector<std::vector<std::string>> starts;  // the recorded argument vectors
    std::vector<LTCX_Process::Wait_Mode> waits;
    int exit_code = 0;  // what a waited program ends with
    bool start_fails = false;
    std::ostringstream out;

    explicit Toolbar_Fixture(const std::string& name) {
        static int serial = 0;
        dir = LTCX_Testing::Process_Scratch() / ("tkr_" + name + "_" + std::to_string(serial++));
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "work");
        env["HOME"] = (dir / "home").string();
        fs::current_path(dir / "work");
        st.environment = [this](const char* n) -> std::optional<std::string> {
            auto it = env.find(n);
            if (it == env.end()) return std::nullopt;
            return it->second;
        };
        st.starter = [this](const std::vector<std::string>& argv, LTCX_Process::Wait_Mode w) {
            starts.push_back(argv);
            waits.push_back(w);
            LTCX_Process::Process_Result r;
            if (start_fails) {
                r.message = "Cannot start the program " + argv[0] + ": No such file or directory";
                return r;
            }
            r.started = true;
            r.pid = 4242;
            // A detached start reports no end; any other mode has exited at once, with the
            // exit_code set by the test.
            if (w != LTCX_Process::Wait_Mode::No_Wait) {
                r.exited = true;
                r.exit_code = exit_code;
            }
            return r;
        };
        st.out = &out;
        st.today = "19/12/2026";
    }
    ~Toolbar_Fixture() {
        std::error_code ec;
        fs::current_path(old_cwd, ec);
        fs::remove_all(dir, ec);
    }
    void Init(const std::string& tag = "LINU") { TKR::Init_Toolbar(st, tag); }
    void Write(const fs::path& p, const std::string& text) const { std::ofstream(p) << text; }
    void Touch(const std::string& name) const { Write(dir / "work" / name, "x\n"); }
    fs::path Work() const { return dir / "work"; }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> Boxes() const { return kit.Calls_Named("Show_Message_Box"); }
};

}  // namespace tkr_test
