// Modeless dialogs and their multi-line text fields: a dialog table
// (Dialog_Template) shown beside the main window, which goes on taking
// input; the program reads the dialog's buttons from its own message loop
// (the Kit calls stand in one block of ui.hpp). Text_Box controls, in these
// and in the modal dialogs, hold lines of text of any length.
#pragma once

#include <string>
#include <string_view>

namespace LTCX_UI {

// A line typed into a text window (Kit::Read_Line): its text when the
// user ended it with Return, or why there is none.
enum class Line_Status { Ok, Cancelled, Closed };
struct Typed_Line {
    Line_Status status = Line_Status::Closed;
    std::string text;  // at most Max_Typed_Line characters
};
inline constexpr std::size_t Max_Typed_Line = 128;

// The text a Text_Box holds for what was put into it: CR LF pairs and lone
// CRs become '\n', so programs may write either kind of line break and
// always read back '\n'.
std::string Text_Box_Text(std::string_view text);

}  // namespace LTCX_UI
