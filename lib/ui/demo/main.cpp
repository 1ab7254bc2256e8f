// The demo program of the GUI layer on the Qt backend.
//
//     ui_demo                      the interactive demo
//     ui_demo --screenshot a.png   draws a few cycles and a rubber band,
//                                  writes a picture of the screen and ends
#include <cstdio>
#include <string>

#include "ui/demo/demo_app.hpp"
#include "ui/qt/qt_kit.hpp"

int main(int argc, char** argv) {
    std::string shot;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--screenshot" && k + 1 < argc) {
            shot = argv[++k];
        } else if (a == "--help") {
            std::puts("usage: ui_demo [--screenshot FILE.png]");
            return 0;
        } else if (a.rfind("-", 0) == 0 && a.rfind("-platform", 0) != 0) {
            std::fprintf(stderr, "ui_demo: unknown option %s\nusage: ui_demo [--screenshot FILE.png]\n",
                         a.c_str());
            return 2;
        }
    }
    LTCX_UI::Qt_Kit kit(argc, argv);
    UI_Demo::Demo_State s;
    if (shot.empty()) {
        UI_Demo::Run(kit, s);
        return 0;
    }
    using LTCX_UI::Message;
    using LTCX_UI::Message_Type;
    UI_Demo::Start(kit, s);
    UI_Demo::Handle(kit, s, Message{Message_Type::Menu_Command, 0, UI_Demo::Cmd_Run});
    UI_Demo::Handle(kit, s,
                    Message{Message_Type::Mouse_Down, s.plot, 0, LTCX_UI::Mouse_Button::Left, 0.42, 0.3});
    UI_Demo::Handle(kit, s,
                    Message{Message_Type::Mouse_Move, s.plot, 0, LTCX_UI::Mouse_Button::None, 0.58, 0.8});
    kit.Process_Pending();
    const bool ok = kit.Save_Screenshot(shot);
    if (!ok) std::fprintf(stderr, "ui_demo: cannot write the screenshot %s\n", shot.c_str());
    kit.Close();
    return ok ? 0 : 1;
}
