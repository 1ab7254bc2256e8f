// The demo program of the GUI layer on the Qt backend.
//
//     ui_demo                      the interactive demo
//     ui_demo --screenshot a.png   draws a few cycles and a rubber band,
//                                  writes a picture of the screen and ends
#include <cstdio>
#include <string>

#include "ui/demo/demo_app.hpp"
#include "ui/program_line.hpp"
#include "ui/qt/qt_kit.hpp"

int main(int argc, char** argv) {
    static constexpr std::string_view own_options[] = {"--screenshot"};
    constexpr LTCX_UI::Program_Line line{.program = "ui_demo",
                                         .usage = "usage: ui_demo [--screenshot FILE.png]",
                                         .version = "ui_demo",
                                         .own_options = own_options};
    // Both checks come before the kit is built, so a run that they answer ends without creating
    // it.
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);
    const auto words = LTCX_UI::Program_Words(argc, argv, line);
    if (words.exit_code) return *words.exit_code;
    std::string shot;
    for (std::size_t k = 0; k < words.words.size(); ++k)
        if (words.words[k] == "--screenshot") {
            // The option as last word has no file name after it and ends the program with code 2.
            if (k + 1 == words.words.size()) {
                std::fprintf(stderr, "ui_demo: --screenshot needs a file name\n%s\n",
                             std::string(line.usage).c_str());
                return 2;
            }
            // Stepping k past the name keeps it from being read as an option; if the option is
            // repeated, the last name wins.
            shot = words.words[++k];
        }
    UI_Demo::Demo_State s;
    if (shot.empty()) {
        UI_Demo::Run(kit, s);
        return 0;
    }
    using LTCX_UI::Message;
    using LTCX_UI::Message_Type;
    // The picture is made without a message loop: the same handlers are called directly with
    // prepared messages.
    UI_Demo::Start(kit, s);
    UI_Demo::Handle(kit, s, Message{Message_Type::Menu_Command, 0, UI_Demo::Cmd_Run});
    // No Mouse_Up follows the press and the move, so the rubber band is still on the plot when the
    // screen is saved.
    UI_Demo::Handle(kit, s,
                    Message{Message_Type::Mouse_Down, s.plot, 0, LTCX_UI::Mouse_Button::Left, 0.42, 0.3});
    UI_Demo::Handle(kit, s,
                    Message{Message_Type::Mouse_Move, s.plot, 0, LTCX_UI::Mouse_Button::None, 0.58, 0.8});
    // Pending window work is served first so that the picture can include it.
    kit.Process_Pending();
    const bool ok = kit.Save_Screenshot(shot);
    if (!ok) std::fprintf(stderr, "ui_demo: cannot write the screenshot %s\n", shot.c_str());
    kit.Close();
    // A picture that could not be written gives exit code 1, after the kit has been closed as
    // usual.
    return ok ? 0 : 1;
}
