// The message boxes and the scrolling "Info Window" of the GUI programs,
// on any kit. The state of the Info Window lives in an object the program
// owns and passes in.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "ui/ui.hpp"

namespace LTCX_Message_Windows {

struct Message_Windows_State {
    LTCX_UI::Window_Id Info_Window_Handle = -1;
    bool Info_Window_Open = false;
    std::string Yes_No_Title, Yes_No_Stop_Title;  // captions of the last questions
    int Last_Button = 0;                          // 1 OK or Yes, 2 No or Cancel
};

// Each shows a box (trailing blanks of the message dropped) and, when
// `out` is given, writes the message's lines there.
void Show_Info_Message(LTCX_UI::Kit& kit, Message_Windows_State& st, std::string_view message,
                       std::ostream* out = nullptr);
void Show_Warning_Message(LTCX_UI::Kit& kit, Message_Windows_State& st, std::string_view message,
                          std::ostream* out = nullptr);
// The routine name and the fatal flag act only with a stream; a fatal
// error then says after its lines that the program stops, and the caller
// ends it (returning to its main with exit code 1): a routine of the
// library never ends the program.
void Show_Error_Message(LTCX_UI::Kit& kit, Message_Windows_State& st, std::string_view message,
                        std::ostream* out = nullptr, std::string_view routine = {}, bool fatal = false);
// Yes/No questions; the answer is also kept in st.Last_Button.
LTCX_UI::Answer Ask_Yes_No(LTCX_UI::Kit& kit, Message_Windows_State& st, std::string_view message,
                           std::string_view title = {});
// The question before edits not saved are left (Exit, the close box, New,
// Open): Yes saves, No leaves them, Cancel (and Esc) keeps the program and
// its edits as they are.
LTCX_UI::Answer Ask_Yes_No_Cancel(LTCX_UI::Kit& kit, Message_Windows_State& st, std::string_view message,
                                  std::string_view title = {});
LTCX_UI::Answer Ask_Yes_No_Stop(LTCX_UI::Kit& kit, Message_Windows_State& st, std::string_view message,
                                std::string_view title = {});
// One line appended to the Info Window, opened (half the screen high) by
// the first write; the main window is selected again afterwards.
void Write_Info_Window(LTCX_UI::Kit& kit, Message_Windows_State& st, std::string_view text, int mode = 0);
void Close_Info_Window(LTCX_UI::Kit& kit, Message_Windows_State& st);
// A close request (the close box, Esc) of window w: when w is the Info
// Window it is closed, and true; false for another window.
bool Info_Window_Closed(LTCX_UI::Kit& kit, Message_Windows_State& st, LTCX_UI::Window_Id w);

}  // namespace LTCX_Message_Windows
