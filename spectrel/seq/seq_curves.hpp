// Curves of sequential results: one pattern slot a curve, one point a data
// file of the run. The parameters of a .SEQ file, one reflection of a
// _kvseq.hkl file, one distance of a _seq.dis file and one microstructure
// quantity of a _seq.mic file share the slot handling and the finishing.
#pragma once

#include <fstream>
#include <istream>
#include <string>
#include <string_view>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// A line of a sequential file (256 characters at most, no carriage
// return), counted in `number`.
bool Seq_Line(std::istream& in, std::string& line, int& number);
// Columns first..last (from 1) of a line as a real or an integer; false
// when they hold no number.
bool Column_Real(std::string_view line, int first, int last, double& value);
bool Column_Int(std::string_view line, int first, int last, long& value);
// The first free-format integer after the first ":" of a line.
bool Count_After_Colon(std::string_view line, long& value);

// What a sequential reader keeps across the first-curve reset.
struct Seq_Reader {
    std::string* file;  // the reader's path field
    bool* mode;         // its mode flag
    int* current;       // its current number
};
// Opens the next curve slot (the first one after a reset to 1000 slots of
// 1000 points) and makes the sigma arrays; false, with a box naming the
// file, when no slot is left (nothing changed then).
bool Open_Curve_Slot(Session& s, const Seq_Reader& r);
// The number of data files of line 2 of a gathered file; false (with the
// box a reader shows) when there is none or more than a curve holds.
bool Seq_Data_Files(Session& s, std::istream& in, const std::string& file, int& line_number);
// The points of slot p made ready for n data files.
void Curve_Points(Session& s, int p, int n);
// A value reader's start: the gathered file opened, its data files
// counted, slot p made ready; false (with the box) when it cannot go on.
bool Start_Curve(Session& s, const std::string& file, std::ifstream& in, int& line_number, int p);
// The work arrays again at 1000 slots of 1000 points, the settings and
// the defaults read afresh.
void Sequential_Arrays(Session& s);
// The curve of slot p finished: count, title, X-range and error-bar tests
// (the bars follow each curve's own sigmas), the reader's flag, display.
void Finish_Curve(Session& s, int p, const std::string& name, bool& mode);
// After a list dialog: the slot released when it was cancelled, else
// redraw, menus and the group's buttons.
void Show_Curves(Session& s, std::string_view group);
// A list dialog's title: `base` and ":", or the phase of a phase text
// (its second character) when its first is not "?".
std::string Seq_List_Title(const std::string& base, std::string_view phase_text);
// A text without its leading blanks.
std::string Seq_Left(std::string_view text);
// A box naming a file and a line that cannot be read.
void Seq_Bad_Line(Session& s, const std::string& file, int line, const std::string& what);
// Yes (6) or No (7) asked in a box.
bool Seq_Yes(Session& s, const std::string& text, const std::string& title);

// The background question and the choice of curves of a .SEQ file.
void skip_background_box(Session& s);
void dialog_box_select_files_seq(Session& s, int n);

// Reflections of a _kvseq.hkl file.
void lecture_kvseq_hkl_list(Session& s, std::string_view phase_text);
void hkl_list_dialog_box(Session& s, std::string_view phase_text);
void read_kvseq_hkl_file(Session& s);
void plot_following_hkl(Session& s, int step);
// The list label of a reflection, with its propagation vector when not 0.
std::string Hkl_Label(long h, long k, long l, long vector);

// Distances of a _seq.dis file.
void lecture_seq_dist(Session& s, std::string_view phase_text);
void seq_dist_list_dialog_box(Session& s, std::string_view phase_text);
void read_seq_dis_file(Session& s);
void plot_next_dist(Session& s, int step);
// "(A - B_655)" of two atom labels and the lattice translations.
std::string Distance_Label(std::string_view first, std::string_view second, const int t[3]);

// Microstructure quantities of a _seq.mic file.
void lecture_seq_mic(Session& s, std::string_view phase_text);
void mic_hkl_list_dialog_box(Session& s, std::string_view phase_text);
void read_kvseq_mic_file(Session& s);

void Install_Seq_Curve_Routines(Session& s);

}  // namespace Spectrel
