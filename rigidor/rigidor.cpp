// The program: names, the scan of the input file (molecules, their frames,
// the cell), the head and the screen listing, and the end of the run.
#include "rigidor/rigidor.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "crystal/distances.hpp"
#include "formats/structure_files_common.hpp"
#include "math/command_line.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/job_files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "math/line_ends.hpp"
#include "math/text_files.hpp"

namespace Rigidor {

using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

constexpr const char* No_Molecule = " => No molecule is loaded!... program interrupted!";
constexpr const char* Help_Text = " Usage: rigidor [input[.lcf] [output[.tkvc]]] [--no-wait]\n";

// Cuts the line to 132 characters, then moves its text to the left. Leading blanks count towards
// the 132, and what lies beyond takes no part in keyword tests or number reading. Letter case is
// kept; callers apply L_Case to compare keywords.
std::string Left_Lower(const std::string& line) {
    std::string s = line.substr(0, std::min<std::size_t>(line.size(), 132));
    LTCX_Text::Adjust_Left(s);
    return s;
}

// When both files exist the file system decides, so two spellings or a link to one file are
// recognised. An output that does not exist yet can only be compared by its resolved path. The
// error_code forms keep a file system failure from throwing.
bool Same_File(const std::string& a, const std::string& b) {
    std::error_code ec;
    const std::filesystem::path pa = LTCX_Files::To_Path(a), pb = LTCX_Files::To_Path(b);
    if (std::filesystem::exists(pa, ec) && std::filesystem::exists(pb, ec)) return std::filesystem::equivalent(pa, pb, ec);
    return std::filesystem::weakly_canonical(pa, ec) == std::filesystem::weakly_canonical(pb, ec);
}

// End of input counts as an empty reply, which Get_File_Names then handles as a name not given.
std::string Read_Reply(Rigidor_State& st, const char* prompt) {
    *st.Console << prompt << std::flush;
    std::string line;
    if (!std::getline(*st.Input, line)) line.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return std::string(Trimmed(line));
}

// Ends a run: waits for enter unless No_Wait is set, then hands the status back unchanged, so that
// callers can return its result directly. End of input also ends the wait.
int Finish(Rigidor_State& st, int status) {
    if (!st.No_Wait) {
        *st.Console << "\n => Press <enter> to finish " << std::flush;
        std::string line;
        std::getline(*st.Input, line);
    }
    *st.Console << '\n';
    return status;
}

}  // namespace

// The output name is cut at the first dot of its file name (a dot in a
// folder's name stays) and given ".tkvc": out.res.txt gives out.tkvc.
std::string Output_Name_Of(const std::string& name) {
    const std::string whole(Trimmed(name));
    // The search for the dot starts after the last separator: in runs.v2/benzene.lcf it starts at
    // character 8, passes the dot of the folder and gives runs.v2/benzene.tkvc. A name without a
    // dot just gets the ending added.
    const std::size_t folder = whole.find_last_of("/\\");
    const std::size_t dot = whole.find('.', folder == std::string::npos ? 0 : folder + 1);
    return (dot == std::string::npos ? whole : whole.substr(0, dot)) + ".tkvc";
}

// Settles both names before any file is read. Errors are left in Run_Error and Run_Error_Text for
// the caller to test; Misuse is set as well where the words themselves are wrong, which changes
// the exit status from 1 to 2.
void Get_File_Names(Rigidor_State& st, std::span<const std::string> args) {
    st.Input_Name.clear();
    st.Output_Name.clear();
    st.Run_Error = false;
    if (args.size() > 2) {
        st.Run_Error = st.Misuse = true;
        st.Run_Error_Text = "At most two file names (input and output) are given";
        return;
    }
    if (args.empty()) {
        st.Input_Name = Read_Reply(st, " =>  Input Data File (.lcf ): ");
        st.Output_Name = Read_Reply(st, " => Output Data File (.tkvc): ");
    } else {
        st.Input_Name = std::string(Trimmed(args[0]));
        // With a single argument the output name stays empty and is derived from the input name
        // below.
        if (args.size() == 2) st.Output_Name = std::string(Trimmed(args[1]));
    }
    if (Trimmed(st.Input_Name).empty()) {
        st.Run_Error = true;
        st.Run_Error_Text = "No input file name";
        return;
    }
    st.Input_Name = LTCX_Files::Job_File_Named(Trimmed(st.Input_Name), ".lcf");  // benzene.300K: its .lcf
    // The input name must be completed first, as it may serve as the source of the output name:
    // benzene.lcf gives benzene.tkvc.
    st.Output_Name = Output_Name_Of(st.Output_Name.empty() ? st.Input_Name : st.Output_Name);
    // Compared only now, since it is the completed names that will be opened.
    if (Same_File(st.Input_Name, st.Output_Name)) {
        st.Run_Error = st.Misuse = true;
        st.Run_Error_Text = "The output file would replace the input file: " + st.Input_Name;
    }
}

// Reads all lines into memory, then goes over them twice: once for the molecules with their
// frames, once for the cell, which may therefore stand anywhere in the file. On false the reason
// is in Run_Error_Text, but Run_Error is not set, so callers must test the result too.
bool Read_Molecule_File(Rigidor_State& st) {
    // A folder opens as a stream of nothing, a device as a line that never
    // ends: each is named as what it is (an empty file is said below).
    if (const std::string why = LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(st.Input_Name), true);
        !why.empty() && !LTCX_Text_Files::Not_There(why)) {
        // A file that is not there is let through to the open below, which has its own message.
        st.Run_Error_Text = "The input file " + LTCX_Files::Whole_Path(st.Input_Name) + " " + why;
        return false;
    }
    // Opened in binary, so a carriage return at a line's end arrives on every platform and is
    // removed by hand below.
    std::ifstream file(LTCX_Files::To_Path(st.Input_Name), std::ios::binary);
    if (!file) {
        st.Run_Error_Text = "The input file " + LTCX_Files::Whole_Path(st.Input_Name) + " cannot be opened";
        return false;
    }
    std::vector<std::string> lines;
    for (std::string l; LTCX_Lines::Get_Line(file, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // The current line is not stored yet, so its number is lines.size() + 1.
        if (LTCX_Lines::Holds_No_Text(l)) {
            st.Run_Error_Text = "The file holds bytes that are no text (" + st.Input_Name + ", line " +
                                std::to_string(lines.size() + 1) + ")";
            return false;
        }
        lines.push_back(std::move(l));
    }
    if (lines.empty()) {
        st.Run_Error_Text = "The input file " + st.Input_Name + " is empty: no MOLE or MOLEX block";
        return false;
    }
    // Line numbers count from 1 here, as in the messages; lines[j - 1] is line j.
    const int last = int(lines.size());
    int next = 1;   // the line the next molecule is looked for from
    int n = 0;
    // n is both the count of molecules read and the index of the next free slot, so the bound
    // keeps it inside the arrays.
    while (n < Max_Molecules) {
        LTCX_Molecules::Init_Err_Molec();
        // The call takes first as the line to search from, and the code after it uses first as the
        // line where the block ended; next keeps the old start.
        int first = next;
        LTCX_Molecules::Molecule_Type& mol = st.Molecule[std::size_t(n)];
        if (!LTCX_Molecules::Read_Molecule_Lines(lines, first, last, mol) || LTCX_Molecules::ERR_Molec) {
            // The message is copied before the slot is cleared of what a broken block may have
            // left in it.
            const std::string why(Trimmed(LTCX_Molecules::ERR_Molec_Mess));
            LTCX_Molecules::Init_Molecule(mol);
            if (why == "Not found Molecule") {  // no further block: the end of the molecules
                // In a file with two molecules the third search ends here with n = 2, the normal
                // way out. The same message with n = 0 is an error.
                if (n > 0) break;
                st.Run_Error_Text = "Error in read_molecule: " + why + ": no MOLE or MOLEX block in " + st.Input_Name;
                return false;
            }
            // A damaged block, the first or a later one, is never dropped unseen.
            st.Run_Error_Text = "Error in read_molecule: " + why + " (" + st.Input_Name + ", line " +
                                std::to_string(std::clamp(first, 1, std::max(last, 1))) + ")";
            return false;
        }
        // Counted as soon as read: a later refusal leaves the count and the
        // frames of the molecules read in step.
        st.N_Molecules = ++n;
        // Looks for the block's opening line between the start of the search and the end of the
        // block. The prefix mole covers MOLEX as well.
        for (int j = next; j <= first; ++j)
            if (LTCX_String_Utilities::L_Case(Left_Lower(lines[std::size_t(j - 1)])).rfind("mole", 0) == 0) {
                st.Block_Line[std::size_t(n - 1)] = j;
                break;
            }
        // The frame of this molecule: an XYZ_Frame line before the next MOLE line.
        next = last + 1;
        // If neither a frame nor another MOLE line follows, next stays past the last line and the
        // next search finds nothing.
        for (int j = first + 1; j <= last; ++j) {
            const std::string left = Left_Lower(lines[std::size_t(j - 1)]);
            const std::string low = LTCX_String_Utilities::L_Case(left);
            if (low.rfind("xyz_frame", 0) == 0) {
                Frame_Points& f = st.Frame[std::size_t(n - 1)];
                // Skips the nine letters of xyz_frame. The list reads from left, which must
                // therefore outlive it.
                LTCX_Lines::Text_List values(std::string_view(left).substr(std::min<std::size_t>(9, left.size())));
                if (values.Read(f.P1[0], f.P1[1], f.P1[2], f.P2[0], f.P2[1], f.P2[2], f.P3[0], f.P3[1], f.P3[2])) {
                    // Points of the cell's frame: fractions within the cells a structure spans.
                    for (const auto* p : {&f.P1, &f.P2, &f.P3})
                        if (!LTCX_Distances_Angles::Is_Fractional_Position(*p)) {
                            st.Run_Error_Text = "The XYZ_Frame line of " + st.Input_Name + ", line " +
                                                std::to_string(j) + ", holds a point beyond the cells: " +
                                                std::string(Trimmed(lines[std::size_t(j - 1)]));
                            return false;
                        }
                    // Set only after all nine numbers are read and the three points are in range,
                    // since Convert_Molecules relies on it to use them.
                    f.Given = true;
                    next = j + 1;
                    break;
                }
                // A frame that does not read would leave the molecule
                // converted without it, unseen.
                st.Run_Error_Text = "The XYZ_Frame line of " + st.Input_Name + ", line " + std::to_string(j) +
                                    ", needs nine numbers (P1, P2, P3): " + std::string(Trimmed(lines[std::size_t(j - 1)]));
                return false;
            } else if (low.rfind("mole", 0) == 0) {
                // This line opens the next molecule, so the search resumes on it and the current
                // molecule stays without a frame.
                next = j;
                break;
            }
        }
    }
    st.N_Molecules = n;
    LTCX_Molecules::Init_Err_Molec();

    // The cell: the last cell line that the cell routine accepts.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // There is no early exit once a cell is found: each line starting with cel has to pass the
        // checks, and a later one replaces an earlier one. An unusable line ends the reading even
        // if a good one follows.
        const std::string left = Left_Lower(lines[k]);
        if (LTCX_String_Utilities::L_Case(left).rfind("cel", 0) != 0) continue;
        LTCX_Math::Vec3<float> abc{}, ang{};
        LTCX_Lines::Text_List values(std::string_view(left).substr(std::min<std::size_t>(4, left.size())));
        if (!values.Read(abc[0], abc[1], abc[2], ang[0], ang[1], ang[2])) {
            // Passing over it would leave the molecules without their cell, unseen.
            st.Run_Error_Text = "The cell of " + st.Input_Name + ", line " + std::to_string(k + 1) +
                                ", cannot be read (six numbers): " + std::string(Trimmed(lines[k]));
            return false;
        }
        // Built in a local variable and copied to st only after the last check, so a refused cell
        // never reaches the state.
        LTCX_Crystal_Metrics::Cell_Type cell;
        // Edges and angles of a crystal, as the structure readers take them:
        // a cell refused is no cell to leave the molecules without, unseen.
        namespace SF = LTCX_Structure_Files::Detail;
        bool in_range = true;
        for (int i = 0; i < 3; ++i)
            in_range = in_range && abc[i] >= SF::Min_Cell_Length && abc[i] <= SF::Max_Cell_Length && ang[i] > 0.0f &&
                       ang[i] < 180.0f;
        // The range test comes first, so Set_Crystal_Cell is not called with values outside it. A
        // NaN fails the comparisons and is refused here too.
        if (!in_range || !LTCX_Crystal_Metrics::Set_Crystal_Cell(abc, ang, cell, 'A') || LTCX_Crystal_Metrics::ERR_Crys) {
            st.Run_Error_Text = "The cell of " + st.Input_Name + ", line " + std::to_string(k + 1) +
                                ", is no cell (edges from 0.1 to 10000 angstroms, angles between 0 and 180 degrees): " +
                                std::string(Trimmed(lines[k]));
            return false;
        }
        // Angles that close the cell flat leave no volume: every conversion would divide by it.
        if (!(cell.volume > 0.0f) || !std::isfinite(cell.volume) || !std::isfinite(cell.rvolume)) {
            // Three angles of 120 degrees are each within range, yet the edges lie in one plane: 1
            // - 3 * 0.25 - 2 * 0.125 = 0. The negated comparison above also catches a volume that
            // is NaN.
            st.Run_Error_Text = "The cell of " + st.Input_Name + ", line " + std::to_string(k + 1) +
                                ", has no volume: " + std::string(Trimmed(lines[k]));
            return false;
        }
        st.Cell = cell;
        st.Cell_Given = true;
    }
    return true;
}

// The output file gets the closing line about cell and frames; the screen gets the head without
// it.
void Write_Head(std::ostream& out, bool with_frame_line) {
    const std::string dashes = "  " + std::string(70, '-');
    out << dashes << '\n'
        << "  PROGRAM RIGIDOR: Conversion of molecules to rigid bodies for Korvel\n"
        << dashes << '\n'
        << std::string(18, ' ') << "Korvel suite, molecules to rigid bodies (December 2004)\n"
        << std::string(18, ' ') << '\n';
    if (with_frame_line) out << "  Information about the unit cell and reference frames: \n";
}

// Runs the steps in order: command words, file names, reading, output, conversion. Each stage that
// fails ends the run through Finish, so the wait for enter is handled in one place. All of the
// input is read before the output file is created, so bad input leaves no output behind.
int Run_Rigidor(Rigidor_State& st, std::span<const std::string> args) {
    std::ostream& con = *st.Console;
    constexpr LTCX_Command_Line::Program_Line program_line{.program = "rigidor",
                                                           .usage = Help_Text,
                                                           .version = "rigidor (Version: December 2004)",
                                                           .no_wait = true};
    const auto words = LTCX_Command_Line::Read_Command_Line(args, program_line, con, con);
    // Stored before the exit code is looked at, because Finish needs it on the next line. An exit
    // code of 0 returns at once without waiting for enter.
    st.No_Wait = words.no_wait;
    if (words.exit_code) return *words.exit_code == 0 ? 0 : Finish(st, *words.exit_code);

    Get_File_Names(st, words.words);
    // Reading is tried only with usable names; a name error falls through to the next test, which
    // prints it.
    if (!st.Run_Error && !Read_Molecule_File(st)) {
        con << " => " << st.Run_Error_Text << '\n';
        return Finish(st, 1);
    }
    if (st.Run_Error || st.N_Molecules == 0) {
        if (st.Run_Error) con << " => " << st.Run_Error_Text << '\n';
        con << No_Molecule << '\n';
        // Misuse, such as three file names, gives 2; a missing input name gives 1.
        return Finish(st, st.Misuse ? 2 : 1);
    }
    if (!st.Cell_Given) con << " => No cell given! ... program interrupted!\n";

    LTCX_Files::Output_File file(LTCX_Files::To_Path(st.Output_Name));
    if (!file) {
        con << " => The output file " << st.Output_Name << " cannot be created: " << file.Error() << '\n';
        return Finish(st, 1);
    }
    Write_Head(file.Stream(), true);
    Write_Head(con, false);
    con << " => Number of molecules read: " << Fmt_I(st.N_Molecules, 2) << '\n';
    for (int i = 1; i <= st.N_Molecules; ++i) {
        const LTCX_Molecules::Molecule_Type& m = st.Molecule[std::size_t(i - 1)];
        con << "        Name of molecule #" << Fmt_I(i, 2) << ": " << Trimmed(m.Molecule_Name) << '\n'
            << "        Type of coordinates : " << m.Coordinates_Type << '\n';
    }
    Convert_Molecules(st, file.Stream());
    // Success is reported only after Commit, so a failure to write still reaches the user and the
    // status.
    if (!file.Commit()) {
        con << " => The output file " << st.Output_Name << " cannot be written: " << file.Error() << '\n';
        return Finish(st, 1);
    }
    con << " => Program finished ... see output file: " << Trimmed(st.Output_Name) << '\n';
    // The file is complete even when some molecule failed, but the status is then 1.
    return Finish(st, st.Molecule_Failed ? 1 : 0);
}

// Uses a fresh state with the standard streams; a caller that needs other streams sets them in its
// own state and calls Run_Rigidor.
int RIGIDOR_MAIN(std::span<const std::string> args) {
    Rigidor_State st;
    return Run_Rigidor(st, args);
}

}  // namespace Rigidor
