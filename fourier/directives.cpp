// The directive file: fourteen keywords, compared on their first four
// characters without case; file names and atom labels keep their case.
#include <algorithm>
#include <filesystem>

#include "crystal/cell.hpp"
#include "formats/element_tables.hpp"
#include "formats/structure_files_common.hpp"
#include "fourier/fourier_job.hpp"
#include "fourier/keywords.hpp"
#include "fourier/text_input.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/rhombohedral_axes.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Fourier {

using Detail::First_Word;
using Detail::Get_Numbers;
using Detail::Key4;
using LTCX_Files::Beside_Job;
using LTCX_String_Utilities::L_Case;
using LTCX_String_Utilities::U_Case;
using LTCX_Text::Trimmed;

namespace {

// A file of text there (a UTF-16 or sparse one is none, and is named as
// what it is).
bool File_Exists(std::string_view name) {
    return !Trimmed(name).empty() && LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(Trimmed(name)), true).empty();
}

// The message of a file the job names that cannot be read: its own when
// nothing is there, what stands there (a folder, a device) otherwise.
std::string Not_Found(std::string_view text, std::string_view name) {
    const std::string why = LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(Trimmed(name)), true);
    if (why.empty() || LTCX_Text_Files::Not_There(why)) return std::string(text) + LTCX_Files::Whole_Path(name);
    return "The file " + LTCX_Files::Whole_Path(name) + " " + why;
}

bool Has_Dot_In_File_Name(std::string_view name) {
    const std::size_t sep = name.find_last_of("/\\");
    return name.find('.', sep == std::string_view::npos ? 0 : sep + 1) != std::string_view::npos;
}

// The text before the first word that begins with '!'.
std::string_view Before_Comment_Word(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '!' && (i == 0 || text[i - 1] == ' ')) return LTCX_Text::Stripped(text.substr(0, i));
    return text;
}

struct Directive_Reader {
    Fourier_Job_Type& job;
    std::size_t next = 0;  // index of the next line to read
    int line_no = 0;       // number of the line being read
    std::string spgr_symbol;  // as the SPGR line gives it, and its line
    int spgr_line = 0;
    std::string binary_default;  // the binary map's name without a FILE BIN name

    bool Fail(std::string_view text) {
        Input_Error(job, text, job.input_name, line_no);
        return false;
    }

    // One more line for a matrix row: its numbers, or false at the end.
    // Comments and blank lines among the rows are passed over, as anywhere.
    bool Next_Row(Detail::Numbers& nums) {
        for (;;) {
            if (next >= job.input_lines.size()) return false;
            line_no = int(++next);
            const std::string line = Detail::Input_Line(job.input_lines[next - 1]);
            const std::string_view stripped = LTCX_Text::Stripped(line);
            if (stripped.empty() || stripped[0] == '!') continue;
            nums = Get_Numbers(L_Case(stripped.substr(0, stripped.find('!'))));
            return true;
        }
    }

    bool Title(std::string_view rest, std::string_view rest_orig) {
        job.title = rest.empty() ? std::string(" !****  Fourier Maps Calculations Program ****!")
                                 : LTCX_Text::Fixed_Text(rest, 80);
        job.title = std::string(Trimmed(job.title));
        job.title_as_written = rest.empty() ? job.title : std::string(Trimmed(LTCX_Text::Fixed_Text(rest_orig, 80)));
        job.got_title = 1;
        return true;
    }

    bool Cell(std::string_view rest) {
        const auto n = Get_Numbers(rest);
        if (n.n != 6 || !n.all) return Fail("Cell Parameters in Input File");
        // No crystal has an edge beyond these (the grid would not fit either).
        namespace SF = LTCX_Structure_Files::Detail;
        for (int k = 0; k < 3; ++k)
            if (!(n.v[k] >= SF::Min_Cell_Length && n.v[k] <= SF::Max_Cell_Length))
                return Fail("Cell Parameters in Input File: the edges must lie between 0.1 and 10000 angstroms");
        if (!LTCX_Crystal_Metrics::Set_Crystal_Cell({n.v[0], n.v[1], n.v[2]}, {n.v[3], n.v[4], n.v[5]}, job.cell))
            return Fail(Trimmed(LTCX_Crystal_Metrics::ERR_Crys_Mess));
        // A cell that gives no positive finite volume cannot carry a map.
        if (!(job.cell.volume > 0.0f) || !std::isfinite(job.cell.volume))
            return Fail("Cell Parameters in Input File");
        job.got_cell = 1;
        return true;
    }

    bool F000(std::string_view rest) {
        const auto n = Get_Numbers(rest);
        if (n.n > 2 || !n.all) return Fail("F000 Parameters in Input File");
        // F000 counts the electrons of a cell, as no |F| goes beyond it; a
        // scale of 0 or below would turn the map into nothing or its negative.
        if (n.n >= 1 && !(std::fabs(n.v[0]) < Max_Structure_Factor))
            return Fail("F000 Parameters in Input File: F000 must lie below 1E18 (its square has no single-precision value)");
        if (n.n == 2 && !(n.v[1] > 0.0f && n.v[1] <= Max_Map_Scale))
            return Fail("F000 Parameters in Input File: the scale must lie above 0 and up to 1E6");
        // A line without the scale gives the map its scale of 1: a later
        // F000 line replaces the whole of an earlier one.
        job.f000 = n.n >= 1 ? n.v[0] : 0.0f;
        job.scale = n.n == 2 ? n.v[1] : 1.0f;
        return true;
    }

    bool Spgr(std::string_view rest) {
        // The symbol is read whole (a Hall symbol with its change of basis
        // runs past any fixed width); a comment after '!' is no part of it.
        const std::string symbol = U_Case(rest.substr(0, rest.find('!')));
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(Trimmed(symbol), job.spg);
        if (LTCX_Crystallographic_Symmetry::ERR_Symm || job.spg.Multiplicity < 1)
            return Fail(LTCX_Crystallographic_Symmetry::ERR_Symm
                            ? std::string(Trimmed(LTCX_Crystallographic_Symmetry::ERR_Symm_Mess))
                            : std::string("Space group not built: ") + std::string(Trimmed(symbol)));
        job.got_spgr = 1;
        spgr_symbol = std::string(Trimmed(symbol));
        spgr_line = line_no;
        return true;
    }

    // An R symbol that leaves its axes open takes them from the cell, which
    // may come before or after it: settled once every directive is read.
    bool Settle_R_Axes() {
        if (!job.got_spgr || !job.got_cell) return true;
        std::string resolved, why;
        line_no = spgr_line;
        if (!LTCX_Crystallographic_Symmetry::Symbol_For_Cell(spgr_symbol, job.cell.lengths, job.cell.angles, resolved,
                                                             why))
            return Fail(Trimmed(why));
        if (resolved == spgr_symbol) return true;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(resolved, job.spg);
        if (LTCX_Crystallographic_Symmetry::ERR_Symm || job.spg.Multiplicity < 1)
            return Fail(std::string(Trimmed(LTCX_Crystallographic_Symmetry::ERR_Symm_Mess)));
        return true;
    }

    bool Atom(std::string_view rest_low, std::string_view rest_orig) {
        std::string_view after_label;
        const std::string_view label_orig = First_Word(rest_orig);
        First_Word(rest_low, &after_label);
        const std::string label(label_orig.substr(0, 4));
        if (label.empty() || Get_Numbers(label).n > 0) return Fail("Name of the atom not found");
        const auto n = Get_Numbers(after_label);
        if (n.n < 3 || !Is_Fractional_Position(n.v[0], n.v[1], n.v[2]))
            return Fail("Coordinates of the atom are wrong");
        if (job.atoms.N_Atoms >= Max_Atoms) {
            Step_Warning(job, "You have exceeded the maximum number of atoms, skipping...");
            return true;
        }
        Detail::Append_Atom(job, label, {n.v[0], n.v[1], n.v[2]});
        // Occupancy and B, when given, are kept for the editors that write
        // the line back; the run sets the occupancy from the site later.
        if (n.n >= 4 && std::isfinite(n.v[3])) job.atoms.Atom.back().Occ = n.v[3];
        if (n.n >= 5 && std::isfinite(n.v[4])) job.atoms.Atom.back().Biso = n.v[4];
        job.got_atoms = 1;
        return true;
    }

    bool Four(std::string_view rest_low, std::string_view rest_orig) {
        std::string_view options;
        const std::string kind = Key4(First_Word(rest_low, &options));
        job.got_four = 1;
        // A later FOUR line is the whole synthesis: no option of an earlier
        // one stays (MEM would read a density file in place of the map asked).
        job.msf = job.sflist = job.mem = false;
        job.mem_name.clear();
        if (kind == "fobs") {
            job.kind = 1;
            if (options.find("msf") != std::string_view::npos) job.msf = true;
            if (options.find("sflist") != std::string_view::npos) job.sflist = true;
            const std::size_t at = rest_low.find("mem");
            if (at != std::string_view::npos && at >= rest_low.size() - options.size()) {
                job.mem = true;
                // The name as written: file systems here tell capitals apart.
                job.mem_name = Beside_Job(job.input_name, First_Word(rest_orig.substr(std::min(at + 3, rest_orig.size()))));
                if (!File_Exists(job.mem_name)) return Fail("File with Maximum Entropy Density doesn't exist: " + LTCX_Files::Whole_Path(job.mem_name));
            }
        } else if (kind == "fcal") {
            job.kind = 2;
        } else if (kind == "diff") {
            job.kind = 3;
        } else if (kind == "patt") {
            const std::string sub = Key4(First_Word(options));
            if (sub == "fosq")
                job.kind = 4;
            else if (sub == "fcsq")
                job.kind = 5;
            else
                return Fail("Patterson type wrong");
        } else if (kind == "aabb" || kind == "user") {
            job.kind = 6;
        } else {
            return Fail("Fourier Synthesis Type Wrong");
        }
        return true;
    }

    bool Tran(std::string_view rest) {
        job.got_tran = 1;
        job.U = {};  // a later TRAN line replaces the matrix of an earlier one
        std::string_view nums_text;
        if (Key4(First_Word(rest, &nums_text)) != "matr") return true;
        const auto n = Get_Numbers(nums_text);
        // A word of the line that does not read is this line's fault, not
        // the first row of a matrix on the lines after it.
        if (!n.all || !LTCX_Lines::Unfit_Single(nums_text).empty()) return Fail("In U transformation matrix");
        int rows_done = 0;
        if (n.n == 9) {
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) job.U[r][c] = n.v[std::size_t(3 * r + c)];
            return true;
        }
        if (n.n == 3) {
            for (int c = 0; c < 3; ++c) job.U[0][c] = n.v[std::size_t(c)];
            rows_done = 1;
        } else if (n.n != 0) {
            return Fail("In U transformation matrix");
        }
        for (int r = rows_done; r < 3; ++r) {
            Detail::Numbers row;
            if (!Next_Row(row)) return Fail("Reading the Matrix...");
            if (row.n != 3 || !row.all) return Fail("Invalid format for transformation U matrix");
            for (int c = 0; c < 3; ++c) job.U[r][c] = row.v[std::size_t(c)];
        }
        return true;
    }

    bool Refl(std::string_view rest) {
        std::string_view nums_text;
        const std::string what = Key4(First_Word(rest, &nums_text));
        const auto n = Get_Numbers(nums_text);
        auto finite = [&](int count) {
            for (int c = 0; c < count; ++c)
                if (!std::isfinite(n.v[std::size_t(c)])) return false;
            return n.all;
        };
        if (what == "sran") {
            if (n.n != 2 || !finite(2)) return Fail("You must write the values for (Smax-Smin) range");
            job.smin = std::min(n.v[0], n.v[1]);
            job.smax = std::max(n.v[0], n.v[1]);
            job.smin_given = job.smax_given = true;
        } else if (what == "smax") {
            if (n.n != 1 || !finite(1)) return Fail("Write the value for Smax");
            job.smax = n.v[0];
            job.smax_given = true;
        } else if (what == "smin") {
            if (n.n != 1 || !finite(1)) return Fail("Write the value for Smin");
            job.smin = n.v[0];
            job.smin_given = true;
        } else if (what == "sigm") {
            if (n.n != 1 || !finite(1)) return Fail("Write the value for Sigma");
            job.sigma_factor = n.v[0];
        } else {
            return Fail("In reflections limits");
        }
        job.got_refl = 1;
        return true;
    }

    bool Grid(std::string_view rest) {
        const auto n = Get_Numbers(rest);
        if (n.n != 3 || !n.all) return Fail("In Grid values");
        // Whole sides of a map the program writes: one that is not would
        // give way to the automatic grid with a line in the listing only.
        for (int a = 0; a < 3; ++a)
            if (n.v[std::size_t(a)] != float(n.i[std::size_t(a)]) || n.i[std::size_t(a)] < 1 ||
                n.i[std::size_t(a)] > Max_Map_Side)
                return Fail("In Grid values: each side must be a whole number from 1 to " + std::to_string(Max_Map_Side));
        // Sides are taken up to the next power of two.
        long long points = 1;
        for (int a = 0; a < 3; ++a) {
            long long side = 8;
            while (side < n.i[std::size_t(a)]) side *= 2;
            points *= side;
        }
        if (points > Max_Grid_Points)
            return Fail("In Grid values: a map of " + std::to_string(points) + " points, beyond the largest (" +
                        std::to_string(Max_Grid_Points) + ")");
        job.grid_given = {n.i[0], n.i[1], n.i[2]};
        job.got_grid = 1;
        return true;
    }

    bool Form(std::string_view rest) {
        std::array<std::string, 15> words;
        int count = 0;
        LTCX_String_Utilities::GetWord(rest, words, count);
        // A count past the room says the line has more words than columns can be named.
        if (count == 0 || count > int(words.size()))
            return Fail("You are using an incorrect format for reading data...");
        job.columns = Column_Layout{};
        for (int w = 1; w <= count; ++w) {
            const std::string key = LTCX_Text::Fixed_Text(LTCX_Text::Fixed_Text(words[std::size_t(w - 1)], 5), 2);
            Column_Layout& c = job.columns;
            if (key == "h ") c.h = w;
            else if (key == "k ") c.k = w;
            else if (key == "l ") c.l = w;
            else if (key == "fo") c.fo = w;
            else if (key == "fc") c.fc = w;
            else if (key == "sf") c.sf = w;
            else if (key == "ph") c.ph = w;
            else if (key == "a ") c.a = w;
            else if (key == "b ") c.b = w;
            else return Fail("In the format instructions");
        }
        job.got_form = 1;
        return true;
    }

    bool File(std::string_view rest_low, std::string_view rest_orig) {
        std::string_view name_orig;
        First_Word(rest_orig, &name_orig);
        const std::string what = Key4(First_Word(rest_low));
        // A name in the directive file is taken from the directive file's folder.
        bool quoted = false;
        std::string name = Beside_Job(job.input_name, LTCX_String_Utilities::Name_Word(name_orig, &quoted));
        // A name with blanks written without quotes (an older template):
        // the whole rest of the line when that is the file and its first
        // word is none.
        if (!quoted && what != "bin " && !File_Exists(name)) {
            const std::string whole = Beside_Job(job.input_name, LTCX_Text::Stripped(name_orig));
            if (File_Exists(whole)) name = whole;
        }
        if (what == "bin ") {
            job.got_bin = 1;
            job.binary_name = name.empty()                 ? binary_default
                              : Has_Dot_In_File_Name(name) ? name
                                                           : name + ".bin";
        } else if (what == "fou ") {
            job.refl_name = name;
            if (!File_Exists(name)) return Fail(Not_Found("Opening the HKL - F's Data File: ", name));
            job.file_state = job.file_state == 2 || job.file_state == 3 ? 3 : 1;
        } else if (what == "atom") {
            if (job.got_atoms) return Fail("Atom command incompatible with atoms file");
            job.atom_name = name;
            if (!File_Exists(name)) return Fail(Not_Found("Opening the ATM Data File: ", name));
            job.file_state = job.file_state == 1 || job.file_state == 3 ? 3 : 2;
        } else {
            return Fail("In File command...");
        }
        return true;
    }

    bool Scan(std::string_view rest) {
        const auto n = Get_Numbers(rest);
        if (n.n != 1 || !n.all) return Fail("You need indicate the number of peaks to found...");
        // A whole count: 1e-45 would ask for none, 9e18 for a count beyond any int.
        if (n.v[0] != float(n.i[0]) || n.i[0] < 1 || n.i[0] > Max_Peaks)
            return Fail("The number of peaks to find must be a whole number from 1 to " + std::to_string(Max_Peaks));
        job.peaks_wanted = n.i[0];
        job.got_scan = 1;
        return true;
    }

    bool List(std::string_view rest) {
        std::string_view nums_text;
        const std::string what = Key4(First_Word(rest, &nums_text));
        if (what == "atom") {
            job.list_state = job.list_state == 0 ? 1 : job.list_state == 2 ? 3 : job.list_state;
        } else if (what == "dist") {
            job.list_state = job.list_state == 0 ? 2 : job.list_state == 1 ? 3 : job.list_state;
            const auto n = Get_Numbers(nums_text);
            if (n.n == 1 || !n.all) return Fail("In List Dist values");
            // A later LIST DIST line replaces the distances of an earlier one.
            job.dmin = Default_List_Dmin, job.dmax = Default_List_Dmax, job.angle_limit = 0.0f;
            if (n.n >= 2) {
                // Distances a neighbour search can reach.
                if (!(n.v[0] >= 0.0f && n.v[0] <= Max_List_Distance && n.v[1] >= 0.0f && n.v[1] <= Max_List_Distance) ||
                    (n.n == 3 && !std::isfinite(n.v[2])))
                    return Fail("In List Dist values: the distances must lie from 0 to 30 angstroms");
                job.dmin = std::min(n.v[0], n.v[1]);
                job.dmax = std::max(n.v[0], n.v[1]);
            }
            if (n.n == 3) job.angle_limit = n.v[2];
        } else {
            return Fail("In List command...");
        }
        return true;
    }

    void Run() {
        while (next < job.input_lines.size()) {
            line_no = int(++next);
            std::string orig = Detail::Input_Line(job.input_lines[next - 1]);
            const std::string_view stripped = LTCX_Text::Stripped(orig);
            if (stripped.empty() || stripped[0] == '!') continue;
            const std::string low = L_Case(stripped);
            const std::string key = Key4(low);
            std::string_view rest_low, rest_orig;
            First_Word(low, &rest_low);
            First_Word(stripped, &rest_orig);
            bool ok = true;
            const Keyword_Row* const row = LTCX_Keyword_Table::Row_Of(Keywords, low);
            const auto is = [&](const Keyword_Row& r) { return row == &r; };
            // A '!' after a directive's values begins a comment; a title is
            // read as written, and a file name may hold a '!' (a word that
            // begins with one begins the comment).
            if (is(Keyword("FILE"))) {
                rest_low = Before_Comment_Word(rest_low);
                rest_orig = Before_Comment_Word(rest_orig);
            } else if (!is(Keyword("TITLE"))) {
                rest_low = LTCX_Text::Stripped(rest_low.substr(0, rest_low.find('!')));
            }
            if (is(Keyword("TITLE")))
                ok = Title(rest_low, rest_orig);
            else if (is(Keyword("CELL")))
                ok = Cell(rest_low);
            else if (is(Keyword("F000")))
                ok = F000(rest_low);
            else if (is(Keyword("SPGR")))
                ok = Spgr(rest_low);
            else if (is(Keyword("ATOM")))
                ok = Atom(rest_low, rest_orig);
            else if (is(Keyword("FOUR")))
                ok = Four(rest_low, rest_orig);
            else if (is(Keyword("TRAN")))
                ok = Tran(rest_low);
            else if (is(Keyword("REFL")))
                ok = Refl(rest_low);
            else if (is(Keyword("GRID")))
                ok = Grid(rest_low);
            else if (is(Keyword("FORM")))
                ok = Form(rest_low);
            else if (is(Keyword("FILE")))
                ok = File(rest_low, rest_orig);
            else if (is(Keyword("SCAN")))
                ok = Scan(rest_low);
            else if (is(Keyword("LIST")))
                ok = List(rest_low);
            else if (is(Keyword("END")))
                break;
            else {
                // A misspelt directive is named with the one it looks like.
                const Keyword_Row* like = LTCX_Keyword_Table::Looks_Like(Keywords, low);
                ok = Fail("Unknown command name: " + key +
                          (like ? " (is it " + std::string(like->keyword) + "?)" : std::string()));
            }
            if (!ok) return;
        }
        if (!Settle_R_Axes()) return;
        // The lines of a directive given again that do not count, named (up
        // to END: what follows it is not read).
        const std::span<const std::string> read(job.input_lines.data(), next);
        for (const std::string& named :
             LTCX_Keyword_Table::Repeated_Lines(Keywords, read, [&](std::size_t i) {
                 return " (" + std::string(Trimmed(job.input_name)) + ", line " + std::to_string(i + 1) + ")";
             }))
            Step_Notice(job, named);
    }
};

}  // namespace

void Detail::Append_Atom(Fourier_Job_Type& job, std::string_view label, const LTCX_Math::Vec3<float>& x) {
    LTCX_Atom_Lists::Atom_Type a;
    LTCX_Atom_Lists::Init_Atom(a);
    a.Label = std::string(label);
    LTCX_Element_Tables::Get_Element_Z(label, a.Chem_Symbol);
    a.X = x;
    a.Active = true;
    job.atoms.Atom.push_back(std::move(a));
    job.atoms.N_Atoms = int(job.atoms.Atom.size());
}

void Read_Fourier_Input(Fourier_Job_Type& job) {
    Directive_Reader reader{job, 0, 0, {}, 0, job.binary_name};
    reader.Run();
    for (LTCX_Atom_Lists::Atom_Type& a : job.atoms.Atom)
        a.Mult = LTCX_Crystallographic_Symmetry::Get_Multip_Pos(a.X, job.spg);
}

}  // namespace Fourier
