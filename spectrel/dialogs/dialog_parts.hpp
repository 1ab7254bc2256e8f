// The pieces the dialog tables are built of, and what many dialogs share:
// a pattern's title, its plot record, numbers as field texts.
#pragma once

#include <string>
#include <vector>

#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/dialogs/plot_values.hpp"

namespace Spectrel::Parts {

// Items at their place in dialog units (x = y = -4: below the previous one).
Dialog_Item Text(int id, std::string label, int x, int y, int width = 0, bool bold = false);
Dialog_Item Edit(int id, std::string text, int x, int y, int width, std::string blank = "0.0");
Dialog_Item Check(int id, std::string label, bool on, int x, int y, int width);
Dialog_Item Radio(int id, std::string label, bool on, int x, int y, int width);
Dialog_Item Group(int id, std::string label, int x, int y, int width, bool bold = true);
Dialog_Item Button(Item_Kind kind, int id, int x = -4, int y = -4, int width = 0);
Dialog_Item Integer_Spin(int id, int value, int lo, int hi, int x, int y, int width, std::string blank = "0");
// The range, step and format of a real spin field.
struct Real_Range {
    double lo = 0, hi = 0, step = 0;
    std::string format;
};
Dialog_Item Real_Spin(int id, double value, Real_Range range, int x, int y, int width, std::string blank = "0.0");
Dialog_Item Scroll(int id, int value, int lo, int hi, int x, int y, int width, Item_Callback callback);

// A fresh table for a dialog built at every call (form number, title,
// width); the table of one built once is Dialog_Of with `built`.
Dialog_Table& Fresh(Session& s, const std::string& name, int form, std::string title, int width);

// The number of the pattern in three columns, "- " and its file name.
std::string Pattern_Title(const Spectrel_Params& st, int pattern);
// Loaded patterns and the computed one; a slot drawn.
int Slots(const Spectrel_Params& st);
bool Plotted(const Spectrel_Params& st, int pattern);
// The plot record a dialog reads and writes for pattern k (the profile,
// fit or microstructure rows where those plots stand).
Pattern_Features& Record_Of(Session& s, int pattern);
// A text in a field of w characters, left-adjusted (cut when longer), as a
// long text variable is written in a shorter field.
std::string Padded(std::string_view text, int w);
// A number as the shortest field text.
std::string Number_Text(double v);
// The numbers of the fields, every one or none (a box names the field
// that does not read); a whole number of a field.
bool Read_Numbers(Session& s, Dialog_Table& d, const std::vector<int>& ids, const std::vector<double*>& out);
bool Read_Integer(Session& s, Dialog_Table& d, int id, int& out);
// The text of item `id` (from 1) of a table.
std::string Item_Text(Dialog_Table& d, int id);
int Item_Value(Dialog_Table& d, int id);
// The pattern number a routine is called with ("" or bad: 0).
int Pattern_Argument(std::string_view argument);
// The value beside a scroll bar: its position in four columns, put into the
// next item while the dialog stays open.
bool horiz_scroll_proc(Session& s, Dialog_Table& d, int index);

}  // namespace Spectrel::Parts
