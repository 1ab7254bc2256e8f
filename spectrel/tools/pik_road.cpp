// A peak fit from a fitting input file through the program's own road on
// the recording kit, for the reference checks: "Profile fitting from a PIK
// file" (command 614), the .pik and then the data file chosen in its file
// dialogs, the "Continue ?" questions answered as told. The results are
// written beside the data file. Prints "box TEXT" for every message box,
// in order.
// Usage: spectrel_pik_road DATA PIK [ANSWERS]   (ANSWERS: Y and N, one a
// question; questions beyond them are answered No).
#include <cstdio>
#include <filesystem>
#include <string>

#include "spectrel/fitter/fitter.hpp"
#include "spectrel/spectrel.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    using namespace Spectrel;
    namespace fs = std::filesystem;
    if (argc < 3) {
        std::fprintf(stderr, "usage: spectrel_pik_road DATA PIK [ANSWERS]\n");
        return 2;
    }
    const fs::path data = fs::absolute(argv[1]), pik = fs::absolute(argv[2]);
    const fs::path folder = data.parent_path();
    LTCX_UI::Recording_Kit kit;
    kit.record_model_calls = false;
    Session s{kit};
    s.environment = [d = folder.string()](const std::string& name) { return name == "SPECTREL" ? d : std::string(); };
    s.st.spectrel_directory = folder.string();
    init_param(s);
    s.st.skip_exit_message = true;
    rw_main(s, false);
    s.st.working_directory = folder.string();
    s.st.cw_data = true;
    const std::string answers = argc > 3 ? argv[3] : "";
    for (char a : answers) kit.box_answers.push_back(a == 'Y' ? LTCX_UI::Answer::Yes : LTCX_UI::Answer::No);
    for (int k = 0; k < 50; ++k) kit.box_answers.push_back(LTCX_UI::Answer::No);
    kit.file_choices.push_back({true, pik.string()});
    kit.file_choices.push_back({true, data.string()});
    kit.calls.clear();
    rw_control(s, 614);
    for (const std::string& b : kit.Calls_Named("Show_Message_Box")) {
        std::string one = b;
        for (char& c : one)
            if (c == '\n' || c == '\r') c = ' ';
        std::printf("box %s\n", one.c_str());
    }
    return 0;
}
