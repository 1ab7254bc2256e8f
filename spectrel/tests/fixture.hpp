// A session on the recording kit whose routines of the readers, drawing
// and calculations are fakes that write down their calls.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "math/tests/process_scratch.hpp"
#include "spectrel/spectrel.hpp"
#include "ui/recording_kit.hpp"

namespace Spectrel::Testing {

// A whole file as bytes.
inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The program's first steps, before its command line and main window: the
// dimensions, the arrays, the defaults, the settings file and the colours.
inline void Start_Up_Steps(Session& s) {
    read_dimensions(s);
    allocate_arrays(s);
    allocate_tmp_arrays(s);
    init_param(s);
    read_spectrel_set(s, true);
    definition_couleurs(s);
}

struct Fixture {
    LTCX_UI::Recording_Kit kit;
    Session s{kit};
    std::vector<std::string> calls;
    std::filesystem::path dir;

    explicit Fixture(const std::string& name) {
        // Inside the process's own scratch folder, so that runs of the same
        // test in other build folders (or other test programs) never meet.
        dir = LTCX_Testing::Scratch_Path("spectrel_test_" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        s.environment = [d = dir.string()](const std::string& name) {
            return name == "SPECTREL" ? d : std::string();
        };
        s.st.spectrel_directory = dir.string();
        init_param(s);
        // A scripted exit is not asked (the exit tests switch it back).
        s.st.skip_exit_message = true;
        rw_main(s, false);
        // Files a routine writes "in the working folder" land in the
        // fixture's folder, never in the test's current one.
        if (s.st.working_directory.empty()) s.st.working_directory = dir.string();
        kit.calls.clear();
    }
    ~Fixture() { std::filesystem::remove_all(dir); }

    // A fake that records "name(argument)" and then runs `then`.
    void Fake(const std::string& name, std::function<void(Session&, std::string_view)> then = {}) {
        s.routines[name] = [this, name, then](Session& ss, std::string_view arg) {
            calls.push_back(arg.empty() ? name : name + "(" + std::string(arg) + ")");
            if (then) then(ss, arg);
        };
    }
    // Fakes for every routine of the command tables: dialogs end with OK,
    // readers succeed.
    void Fake_All() {
        for (const Command_Row& r : Command_Rows()) {
            std::string_view list = r.routines;
            while (!list.empty()) {
                const std::size_t end = list.find(';');
                std::string_view item = list.substr(0, end);
                list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
                const std::string name(item.substr(0, item.find('(')));
                Fake(name, [](Session& ss, std::string_view) { ss.st.dialog_ok = ss.st.read_ok = true; });
            }
        }
        for (const char* n : {"dessin", "display_file_infos", "transf_x_space", "linear_y_scale", "log_y_scale",
                              "sqrt_y_scale", "y_q2_scale", "save_background_points", "save_selected_points",
                              "allocate_tmp_arrays", "save_as_sgf", "start_print", "plot_patterns", "end_print",
                              "automatic_search", "save_peak_search_results"})
            Fake(n);
        for (const char* n : {"dialog_box_peak_thresholds", "dialog_box_background_threshold", "dialog_box_x_space"})
            Fake(n, [](Session& ss, std::string_view) { ss.st.dialog_ok = true; });
    }
    // A reader that fills the next slot with `points` points from 10 by 0.5.
    void Fake_Reader(int points = 5) {
        Fake("lecture_fichier", [points](Session& ss, std::string_view) {
            const int p = ss.st.list_read ? ss.st.nb_patterns : ++ss.st.nb_patterns;
            ss.st.X_Of(p).clear();
            ss.st.Y_Of(p).clear();
            for (int k = 0; k < points; ++k) {
                ss.st.X_Of(p).push_back(10 + 0.5f * float(k));
                ss.st.Y_Of(p).push_back(100 + float(k));
            }
            ss.st.nb_plotted = ss.st.nb_patterns;
            ss.st.read_ok = true;
        });
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        std::ofstream(path) << text;
        return path;
    }
    std::vector<std::string> Boxes() const { return kit.Calls_Named("Show_Message_Box"); }
    std::string Log_Window() { return s.menus.log_window == LTCX_UI::No_Window ? "" : kit.Pane_Text(s.menus.log_window); }
    std::string Log_File() const {
        std::ifstream in(s.st.log_file_name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

}  // namespace Spectrel::Testing
