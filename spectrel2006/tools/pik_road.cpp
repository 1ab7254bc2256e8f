// A peak fit through the program's own road on the recording kit, for the
// reference checks: the data file opened by File > Open, the .pik loaded by
// "Load PIK/NEW file" (which starts the fit), the start-parameter dialog
// confirmed as it stands and the convergence questions answered as told.
// Prints
//   chi2 C / nobs M / nfree N / reached R / pik FILE (the .pik written),
// then "box TEXT" for every message box shown, in order.
// With PIK "auto" the peaks come from Auto detection instead (every
// position refined).
// Usage: spectrel2006_pik_road DATA PIK [ANSWERS]   (ANSWERS: Y and N, one a
// question; questions beyond them are answered No). Run in the folder the
// results are to be written to.
#include <cstdio>
#include <filesystem>
#include <string>

#include "spectrel2006/analysis/peak_fit.hpp"
#include "spectrel2006/io/io.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    using namespace Spectrel2006;
    namespace fs = std::filesystem;
    if (argc < 3) {
        std::fprintf(stderr, "usage: spectrel2006_pik_road DATA PIK [ANSWERS]\n");
        return 2;
    }
    const fs::path here = fs::current_path();
    S_State s;
    s.env.home = (here / "home").string();
    s.env.korvel = (here / "suite").string();
    s.env.system = "linux";
    fs::create_directories(here / "home" / ".kvs");
    fs::create_directories(here / "suite");
    LTCX_UI::Recording_Kit kit;
    kit.record_model_calls = false;
    const std::vector<std::string> args;
    if (!Start_Spectrel2006(kit, args, s)) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    const std::string answers = argc > 3 ? argv[3] : "";
    for (char a : answers) kit.box_answers.push_back(a == 'Y' ? LTCX_UI::Answer::Yes : LTCX_UI::Answer::No);
    for (int k = 0; k < 50; ++k) kit.box_answers.push_back(LTCX_UI::Answer::No);
    Open_Data_Files(kit, s, std::vector<std::string>{fs::absolute(argv[1]).string()});
    if (s.store.nperfiles < 1) {
        std::fprintf(stderr, "%s: not read\n", argv[1]);
        return 1;
    }
    auto press = [&kit](int form, int button) {
        LTCX_UI::Form_Message m;
        m.kind = LTCX_UI::Form_Message_Kind::Push_Button;
        m.form = form;
        m.value1 = button;
        kit.form_steps.push_back({{}, m});
    };
    auto command = [&](int id) {
        s.Msg = LTCX_UI::Message{LTCX_UI::Message_Type::Menu_Command, LTCX_UI::Main_Window, id};
        Dispatch_Message(kit, s);
    };
    if (std::string(argv[2]) == "auto") {
        // Auto detection with its conditions as they stand over the whole
        // pattern (the range a plot would show), every position refined,
        // the fit started.
        const Diffraction_Pattern& d = s.store.Data(1);
        s.plot.Plot_Limits.xmin = d.x.front();
        s.plot.Plot_Limits.xmax = d.x.back();
        press(148, 1);
        command(40194);
        press(170, 1727);
        press(170, 1);
        command(40150);
    } else {
        kit.file_choices.push_back({true, fs::absolute(argv[2]).string()});
        press(170, 1);
        command(40224);
    }
    const Fit_Selection& f = s.fit;
    std::printf("chi2 %.9g\nnobs %d\nnfree %d\nreached %d\n", double(s.peakfit.Fit_Chi2), s.peakfit.nobs,
                f.Fit_Conditions.nfree, int(f.Fit_Conditions.reached));
    const std::string base = Fit_Base_Name(s.store.Info(1).file_name);
    const std::string pik = Pik_File_Name(base, f.x_ini, f.x_fin);
    if (fs::exists(pik)) std::printf("pik %s\n", fs::absolute(pik).string().c_str());
    for (const std::string& b : kit.Calls_Named("Show_Message_Box")) {
        std::string one = b;
        for (char& c : one)
            if (c == '\n' || c == '\r') c = ' ';
        std::printf("box %s\n", one.c_str());
    }
    return 0;
}
