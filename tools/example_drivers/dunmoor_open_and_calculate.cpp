// What a user does with Dunmoor's example, without a desktop: File > Open on
// the input file, then Pattern Calculation, then Exit, through the program's
// own window code on the recording kit. The plotter that the calculation
// starts is replaced by the command given (a program that does nothing).
//   dunmoor_open_and_calculate INPUT.lcf PLOTTER
// Exit status 0 when no message box was shown and the profile file exists.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "dunmoor/gui.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: dunmoor_open_and_calculate INPUT.lcf PLOTTER\n", stderr);
        return 2;
    }
    namespace fs = std::filesystem;
    LTCX_UI::Recording_Kit kit;
    auto st = std::make_unique<Dunmoor::Dunmoor_State>();
    st->plotter = {argv[2]};
    if (!Dunmoor::Start_Up(kit, *st)) {
        std::fputs("the window did not open\n", stderr);
        return 1;
    }
    kit.file_choices.push_back({true, fs::absolute(argv[1]).string()});
    for (int command : {Dunmoor::Id::Open, Dunmoor::Id::Calculate, Dunmoor::Id::Exit})
        kit.form_steps.push_back({{}, {LTCX_UI::Form_Message_Kind::Menu_Command, 0, command, 0, 0}});
    bool done = false;
    while (!done && !kit.form_steps.empty()) Dunmoor::Handle_Message(kit, *st, kit.Wait_Form_Message(), done);
    int status = 0;
    for (const std::string& box : kit.Calls_Named("Show_Message_Box")) {
        std::printf("%s\n", box.c_str());
        status = 1;
    }
    // A run that failed before naming its profile has none.
    const std::string profile = st->profile_file.empty() ? std::string() : fs::absolute(st->profile_file).string();
    std::printf("report: %s.powder\nprofile: %s\n", st->job_code.c_str(), profile.c_str());
    if (profile.empty() || !fs::exists(profile)) status = 1;
    return status;
}
