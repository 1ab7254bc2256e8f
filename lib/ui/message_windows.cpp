/*
 * Shows messages and questions through a kit's message box and runs one scrolling text window. The
 * messages and questions share one helper, which trims the texts and notes the answer in the
 * caller's state. The text window is opened by its first write and lives on in the state's handle
 * and open flag, which are changed together. One state object must therefore be passed to all
 * calls that concern the same window.
 */
#include "ui/message_windows.hpp"

#include <cmath>
#include <cstdlib>

#include "math/fixed_text.hpp"

namespace LTCX_Message_Windows {

using namespace LTCX_UI;

namespace {

using LTCX_Text::Trimmed;

Answer Box(Kit& kit, Message_Windows_State& st, std::string_view message, std::string_view caption,
           Buttons buttons, Icon icon) {
    Message_Box box;
    box.text = Trimmed(message);
    box.caption = Trimmed(caption);
    box.buttons = buttons;
    box.icon = icon;
    box.default_button = 1;
    const Answer a = kit.Show_Message_Box(box);
    // Plain messages overwrite this number too, so the answer to a question must be read before
    // the next box is shown.
    st.Last_Button = Button_Number(a);
    return a;
}

}  // namespace

void Show_Info_Message(Kit& kit, Message_Windows_State& st, std::string_view message, std::ostream* out) {
    Box(kit, st, message, "Information Message", Buttons::Ok, Icon::Information);
    if (out) *out << " \n " << Trimmed(message) << "\n \n";
}

void Show_Warning_Message(Kit& kit, Message_Windows_State& st, std::string_view message, std::ostream* out) {
    Box(kit, st, message, "Warning Message", Buttons::Ok, Icon::Exclamation);
    if (out) *out << "****\n**** WARNING: " << Trimmed(message) << "\n****\n";
}

void Show_Error_Message(Kit& kit, Message_Windows_State& st, std::string_view message, std::ostream* out,
                        std::string_view routine, bool fatal) {
    Box(kit, st, message, "Error Message", Buttons::Ok, Icon::Exclamation);
    if (!out) return;
    *out << "****\n**** ERROR: " << Trimmed(message) << "\n****\n \n";
    if (!routine.empty()) *out << "**** Subroutine: " << Trimmed(routine) << "\n";
    // The caller ends its program (by returning to its main).
    if (fatal) {
        *out << "**** The Program Will Stop Here.\n";
        // Flushed now, so the lines are out before the caller ends the program.
        out->flush();
    }
}

Answer Ask_Yes_No(Kit& kit, Message_Windows_State& st, std::string_view message, std::string_view title) {
    // Ask_Yes_No_Cancel keeps its title in the same field, so the later of the two questions
    // replaces it; Ask_Yes_No_Stop has a field of its own.
    st.Yes_No_Title = LTCX_Text::Fixed_Text(title, 80);
    return Box(kit, st, message, st.Yes_No_Title, Buttons::Yes_No, Icon::Question);
}

Answer Ask_Yes_No_Cancel(Kit& kit, Message_Windows_State& st, std::string_view message, std::string_view title) {
    st.Yes_No_Title = LTCX_Text::Fixed_Text(title, 80);
    return Box(kit, st, message, st.Yes_No_Title, Buttons::Yes_No_Cancel, Icon::Question);
}

Answer Ask_Yes_No_Stop(Kit& kit, Message_Windows_State& st, std::string_view message, std::string_view title) {
    st.Yes_No_Stop_Title = LTCX_Text::Fixed_Text(title, 80);
    return Box(kit, st, message, st.Yes_No_Stop_Title, Buttons::Yes_No, Icon::Stop);
}

// The mode counts only for the write that opens the window; later writes go to the window as it
// was opened.
void Write_Info_Window(Kit& kit, Message_Windows_State& st, std::string_view text, int mode) {
    if (!st.Info_Window_Open) {
        Child_Window_Spec spec;
        spec.title = "Info Window";
        // Rounded to the nearest pixel: a screen 1081 high gives 541.
        spec.height = int(std::lround(kit.Screen_Size().height * 0.5));
        st.Info_Window_Handle = kit.Open_Child_Window(spec);
        // Modes 0 and 1 differ only in the kit's editor flags; both are a
        // read-only text pane here. Other modes open no text.
        if (mode == 0 || mode == 1) kit.Open_Text_Pane(st.Info_Window_Handle);
        st.Info_Window_Open = true;
    }
    kit.Select_Window(st.Info_Window_Handle);
    kit.Append_Line(st.Info_Window_Handle, Trimmed(text));
    // Hands the selection back, so that what the program does next does not land in the Info
    // Window.
    kit.Select_Window(Main_Window);
}

// May be called with no window open: the state is only reset then. The next write opens a new
// window.
void Close_Info_Window(Kit& kit, Message_Windows_State& st) {
    if (st.Info_Window_Open) kit.Close_Child_Window(st.Info_Window_Handle);
    st.Info_Window_Handle = -1;
    st.Info_Window_Open = false;
}

bool Info_Window_Closed(Kit& kit, Message_Windows_State& st, Window_Id w) {
    // The flag is tested first because the handle means nothing while the window is closed. The
    // main window is ruled out by itself, so a request to close it is left to the caller.
    if (!st.Info_Window_Open || w != st.Info_Window_Handle || w == Main_Window) return false;
    Close_Info_Window(kit, st);
    return true;
}

}  // namespace LTCX_Message_Windows
