// Sequential refinements: the options dialog, the numbering of the data
// files, the names of a run's files, the refinement program's argument list
// and script, the run itself with its combined result files, and the .SEQ
// results reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// "(a,iN,a)" and N for a number (9 below 1 and from 10^8 on).
void forma(int n, std::string& fmt, int& digits);

// The nine answers of the options dialog.
struct Seq_Options {
    char save_prf = 'n', save_hkl = 'n', save_mic = 'n', save_dis = 'n', make_calc = 'n';
    int plot_seq = 1, plot_hkl = 0, plot_dist = 0, plot_mic = 0;
};
// The options dialog; dialog_ok true only after OK and its two checks.
void get_kvseq_arguments(Session& s, Seq_Options& o);

// The numbering of a series: plain (width 0) or zero-padded to `width`.
struct Seq_Numbering {
    int width = 0;
    bool found = false;
    std::string last_tried;  // the last zero-padded name looked for
};
// Found from the file of the smaller number, in `folder`.
Seq_Numbering Find_Numbering(const Spectrel_Params& st, const std::string& folder);
// The stem of number n: the code and n in the numbering.
std::string Seq_Stem(const Spectrel_Params& st, const Seq_Numbering& numbering, int n);
// The control-file code: the name without its ".kvc" (a dot before it
// stays, so a.b.kvc gives a.b).
std::string Seq_Code(const Spectrel_Params& st);

// The refinement program's arguments for a series; with `script` the
// first word is "seq" when no temperatures file is given.
std::vector<std::string> Seq_Arguments(const Spectrel_Params& st, const Seq_Options& o, bool script);
// The arguments as one script line, each word that needs it quoted.
std::string Seq_Script_Line(const std::vector<std::string>& arguments);

// Command 918: the whole run.
void run_kv_seq(Session& s);
// Reads seq_file and adds its curves; read_ok tells.
void lecture_seq_file(Session& s);
// Commands 919 to 922: "seq", "hkl", "dis" or "mic".
void select_kvseq_file(Session& s, std::string_view kind);

}  // namespace Spectrel
