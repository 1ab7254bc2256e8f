// The menu loop, the five look-ups of one group and the change of setting.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <iostream>

#include "magnetic/magnetic_database.hpp"
#include "magnetic/magnetic_database_report.hpp"
#include "magnetic/magnetic_family.hpp"
#include "magsgi/magsgi.hpp"
#include "math/fixed_format.hpp"
#include "math/data_lines.hpp"
#include "math/line_ends.hpp"
#include "math/math_3d.hpp"
#include "math/string_utilities.hpp"
#include "math/symmetry_text.hpp"
#include "messages_console/messages_console.hpp"
#include "symmetry/symmetry_records.hpp"

namespace Magsgi {

using namespace LTCX_Magnetic_Database;
using LTCX_Format::Fmt_I;

namespace {


// Runs a console dialogue in which a magnetic space group is found by serial number, symbol or
// label, then reported on standard output and in the results file, if wanted a second time in
// another setting. Magsgi_Main reads the database, opens the results file and loops over the menu;
// Look_Up leaves the group it finds in s.group, and Report takes it from there. Prompts go through
// Ask, which throws End_Of_Input when the input runs out, so the loop ends however deep the prompt
// was. The results are committed after the loop, so an early return commits nothing.
void Clear_Console(Magsgi_State& s) {
    // Only a terminal understands the sequence; a file or a pipe gets nothing.
    if (s.clear_screen) *s.out << "\x1b[2J\x1b[H" << std::flush;
}

void Banner(Magsgi_State& s) {
    static constexpr const char* lines[] = {
        " --------------------------------------------",
        " ----  MAGNETIC SPACE GROUPS INFORMATION ----",
        " --------------------------------------------",
        "  Program to get information about magnetic groups ",
        "  The program uses following database:  ",
        "  Magnetic Space Groups",
        "  A compilation of the published tables of the 1651 magnetic space groups",
        "  in the BNS and OG settings, kept with the Korvel suite",
        "  These data are based on data from:",
        "  - the published tables of the magnetic space groups",
        "    in the BNS setting,",
        "  - the published tables of the magnetic space groups",
        "    in the OG setting.",
        " ",
        "  Magsgi, a program of the Korvel suite (2026)",
        " ",
    };
    for (const char* l : lines) *s.out << l << "\n";
}

void Menu(Magsgi_State& s) {
    // The bracketed digits are the texts Magsgi_Main compares the answer with, and 1 to 5 also
    // pick the prompt in Look_Up: renumbering an entry means changing all three places.
    static constexpr const char* lines[] = {
        " ", "     Main Menu ", " ======================", " ", " ", " [0] Exit", " ",
        " [1] Get Full Information from the Kasmer final number",
        " [2] Get Full Information from the OG symbol",
        " [3] Get Full Information from the OG full number label",
        " [4] Get Full Information from the BNS symbol",
        " [5] Get Full Information from the BNS full number label",
        " [6] List of Shubnikov groups from the family of a Space Group (OG)",
        " [7] List of Shubnikov groups from the family of a Space Group (BNS)",
        " [8] List of OG-BNS transformations for Type 4 groups", " ",
    };
    for (const char* l : lines) *s.out << l << "\n";
}

std::string OG_Label(int g) {
    char buf[40];
    // The padded form, " 55.  4. 444" for example, is packed to "55.4.444", the form a user types.
    // Find compares the whole text, so an answer with a blank inside matches no label.
    std::snprintf(buf, sizeof buf, "%3d.%3d.%4d", MagDB_OG_Number_Parts(1, g), MagDB_OG_Number_Parts(2, g),
                  MagDB_OG_Number_Parts(3, g));
    return LTCX_String_Utilities::Pack_String(buf);
}
std::string BNS_Label(int g) {
    char buf[30];
    std::snprintf(buf, sizeof buf, "%3d.%3d", MagDB_BNS_Number_Parts(1, g), MagDB_BNS_Number_Parts(2, g));
    return LTCX_String_Utilities::Pack_String(buf);
}

// An answer that is written as a number (a digit first, after a sign or a
// point): it must be one whole number, all of it; 12x5, 2.5, 2,5 or 1e-45
// are no group or family number, and nan no answer taken as one.
bool Written_As_Number(std::string_view answer) {
    const std::string t = Trim_Right(Trim_Left(std::string(answer)));
    // At most two leading marks are skipped before the digit test: "-.5" counts as a number, with
    // its digit at index 2, while "P2_1/c" stops at the letter P and is left to be read as a
    // symbol.
    std::size_t k = 0;
    while (k < t.size() && k < 2 && (t[k] == '+' || t[k] == '-' || t[k] == '.')) ++k;
    const std::string lower = LTCX_String_Utilities::L_Case(t);
    return (k < t.size() && t[k] >= '0' && t[k] <= '9') || lower == "nan" || lower == "inf" || lower == "+inf" ||
           lower == "-inf";
}
std::optional<int> Whole_Answer(std::string_view answer) {
    const std::string t = Trim_Right(Trim_Left(std::string(answer)));
    int v = 0;
    // A refused value comes back as nullopt, not as 0, so the caller can tell it from a number
    // that is merely out of range. "14.0" is accepted as 14; 2147483648 does not fit an int and is
    // refused.
    if (t.empty() || !LTCX_Lines::List_Value(t, v)) return std::nullopt;
    return v;
}
// The answer as a message quotes it; a not-a-number or an infinity is
// said as such, never written back as a value.
std::string Quoted_Answer(std::string_view answer) {
    const std::string t = Trim_Right(Trim_Left(std::string(answer)));
    char* end = nullptr;
    const double x = std::strtod(t.c_str(), &end);
    // The text must be used up by strtod before it counts as non-finite: "nan" is replaced, while
    // "12x5" stops at the x and is quoted as typed. A number too large for a double becomes an
    // infinity and is replaced too.
    return !t.empty() && end == t.c_str() + t.size() && !std::isfinite(x) ? "(no finite number)" : t;
}
void Not_A_Whole_Number(Magsgi_State& s, std::string_view answer) {
    *s.out << " => The answer " << Quoted_Answer(answer) << " is no whole number\n";
}

}  // namespace

std::optional<int> Family_Answer(Magsgi_State& s, std::string_view answer) {
    // The form of the answer decides the path, so "2.5" is refused as a number and never tried as
    // a symbol. Both "14" and "P2_1/c" lead to family 14. The range is not checked here: 231 is
    // passed on as a whole number.
    if (Written_As_Number(answer)) {
        const auto n = Whole_Answer(answer);
        if (!n) Not_A_Whole_Number(s, answer);
        return n;
    }
    const auto v = Family_Number(answer);
    if (!v) *s.out << " => No space group has the symbol " << Trim_Right(std::string(answer)) << "\n";
    return v;
}

namespace {

// The first group from..to whose text (trailing blanks removed) is `key`.
template <class Text>
int Find(const std::string& key, int from, int to, Text text) {
    // A linear scan in database order, with `text` called for each group until one matches; if two
    // groups had the same text, the lower number would win.
    for (int g = from; g <= to; ++g)
        if (Trim_Right(text(g)) == key) return g;
    // Group numbers start at 1, so 0 is free to mean that nothing matched.
    return 0;
}

// One look-up: prompts until a group is found (true) or the answer is blank.
bool Look_Up(Magsgi_State& s, char choice) {
    static constexpr const char* prompts[] = {
        " => Enter the number of the Shubnikov group (Kasmer last number): ",
        " => Enter the symbol of the Shubnikov group (OG setting): ",
        " => Enter the full label number of the group (OG setting, eg: 55.4.444): ",
        " => Enter the symbol of the Shubnikov group (BNS setting): ",
        " => Enter the full label number of the group (BNS setting, eg: 45.237): ",
    };
    const int n_groups = MagDB_Num_Groups;
    for (;;) {
        *s.out << "\n";
        // The index needs a choice from '1' to '5', which Magsgi_Main checks before the call. '1'
        // gives entry 0.
        s.answer = Ask(s, prompts[choice - '1'], 14);
        // Only trailing blanks are removed, so in look-ups 2 to 5 a leading blank is part of the
        // text compared. Look-up 1 reads s.answer through Whole_Answer, which trims both ends.
        const std::string key = Trim_Right(s.answer);
        if (key.empty()) return false;
        int g = 0;
        switch (choice) {
            case '1': {
                const auto n = Whole_Answer(s.answer);
                if (!n) {
                    Not_A_Whole_Number(s, s.answer);
                    // An answer that is no whole number ends the look-up and brings the menu's
                    // error line; a whole number out of range, just below, asks again instead.
                    return false;
                }
                if (*n < 1 || *n > n_groups) {
                    *s.out << " => The number of the Shubnikov group should be between 1 and 1651!\n";
                    continue;
                }
                // The OG order differs from the BNS order of the database by
                // more than any fixed window: every group is looked at.
                for (int i = 1; i <= n_groups && g == 0; ++i)
                    if (MagDB_OG_Number_Parts(3, i) == *n) g = i;
                // With g still 0 the code leaves the switch, skips the return below and prompts
                // again. The other look-ups repeat in the same way.
                if (g == 0)
                    *s.out << " => No group of the database has the OG serial number" << Fmt_I(*n, 5) << "\n";
                break;
            }
            case '2':
                g = Find(key, 1, n_groups, MagDB_OG_Symbol);
                if (g == 0) *s.out << " => The OG symbol: " << key << " is illegal! \n";
                break;
            case '3':
                g = Find(key, 1, n_groups, OG_Label);
                if (g == 0) *s.out << " => The Kasmer (OG) number: " << key << " is not correct! \n";
                break;
            case '4':
                g = Find(key, 1, n_groups, MagDB_BNS_Symbol);
                if (g == 0) *s.out << " => The BNS symbol: " << key << " is illegal! \n";
                break;
            default:
                g = Find(key, 1, n_groups, BNS_Label);
                if (g == 0) *s.out << " => The BNS number: " << key << " is not correct! \n";
                break;
        }
        if (g != 0) {
            // Report has no group parameter and reads s.group, so it must be set before true is
            // returned.
            s.group = g;
            return true;
        }
    }
}

void Report(Magsgi_State& s, char choice) {
    const int g = s.group;
    const int family = MagDB_OG_Number_Parts(1, g);
    // Space groups 143 to 194 are the trigonal and hexagonal ones. The flag is global and outlives
    // this report; Magsgi_Main clears it before it acts on the next choice.
    LTCX_Crystallographic_Symmetry::Hex_Axes = family >= 143 && family <= 194;
    // The report is written to standard output rather than to s.out. Flushing s.out before it and
    // std::cout after it keeps prompts and report in order even where the two are separate
    // streams.
    s.out->flush();
    write_magnetic_data(g);
    std::cout.flush();
    // The results file gets the group in its standard setting before a new one is asked for, so a
    // setting refused further down still leaves this report in the file.
    write_magnetic_data(g, &s.results->Stream());
    *s.out << " . . . \n";
    const bool og = choice == '2' || choice == '3';
    s.setting = Ask(s,
                    og ? " => Enter a new OG setting (e.g.: -b,c,a;0,0,1/2) (<cr>=none): "
                       : " => Enter a new BNS setting (e.g.: -b,c,a;0,0,1/2) (<cr>=none): ",
                    80);
    // The shortest setting, a matrix and an origin ("a,b,c;0,0,0"), has 11
    // characters: a shorter answer that is not blank is a setting cut short
    // (or split over two lines), said, never taken as none.
    const std::string given = Trim_Left(Trim_Right(s.setting));
    // A blank answer is the normal way to decline a new setting, so it ends the report without a
    // message.
    if (given.empty()) return;
    if (given.size() <= 10) {
        *s.out << " => The setting " << given
               << " cannot be read: a setting is a matrix and an origin (e.g.: -b,c,a;0,0,1/2)\n";
        return;
    }
    // Both live in the run's state and still hold the values of the previous setting, so they are
    // cleared before the new text is read into them.
    s.trans = {};
    s.origin = {};
    // The error flag is shared too: it has to be reset before Get_Transf, or a failure from an
    // earlier setting could be taken for one in this text.
    LTCX_String_Utilities::Init_Err_String();
    LTCX_String_Utilities::Get_Transf(s.setting, s.trans, s.origin);
    // A piece that does not read would leave its zero in the matrix or the
    // origin, and the group would be reported in a setting not asked for.
    if (LTCX_String_Utilities::ERR_String) {
        *s.out << " => The setting " << Trim_Right(s.setting) << " cannot be read:"
               << Trim_Right(LTCX_String_Utilities::ERR_String_Mess) << "\n";
        return;
    }
    const float det = LTCX_Math_3D::Determ_A_R(s.trans);
    // The test is written as a negated range so that a determinant that is not a number is refused
    // as well. The width of the range absorbs rounding: "a,b,c" gives 1 and passes, "2a,b,c" gives
    // 2 and is refused.
    if (!(det >= 0.5f && det < 1.5f)) {
        *s.out << " => The transformation matrix should have a determinant equal to ONE!\n";
        return;
    }
    // This overwrites the setting text, which is no longer needed: the matrix and origin are
    // already in s.trans and s.origin.
    s.setting = Ask(s, " => Is this a direct transform (d) or the inverse (i)?: ", 80);
    const std::string direction = Trim_Right(s.setting);  // blanks and tabs alone: no answer, direct
    // The first character alone decides. A blank answer or "d" means direct; other text means
    // inverse, " d" included, because leading blanks are kept.
    s.direct = direction.empty() || direction[0] == 'd';
    const char* description = og ? "OG" : "BNS";
    s.out->flush();
    write_magnetic_data(g, nullptr, s.trans, s.origin, s.direct, description);
    std::cout.flush();
    write_magnetic_data(g, &s.results->Stream(), s.trans, s.origin, s.direct, description);
}

}  // namespace

// Reads the whole line before cutting it, so characters past `width` are dropped and do not become
// the answer to the next prompt. The carriage return of a file with CR LF line ends is removed
// first; otherwise it would count towards the width and spoil comparisons.
std::string Ask(Magsgi_State& s, const std::string& prompt, std::size_t width) {
    *s.out << prompt << std::flush;
    std::string line;
    if (!LTCX_Lines::Get_Line(*s.in, line)) throw End_Of_Input{};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > width) line.resize(width);
    return line;
}

void Pause(Magsgi_State& s) {
    auto& console = LTCX_Messages_Console::Console();
    // The console settings are shared by the whole process, so they are copied, pointed at this
    // run's streams for one wait, then put back.
    const auto saved = console;
    console = {s.out, s.in, s.no_wait};
    LTCX_Messages_Console::Wait_For_Enter();
    console = saved;
    // Input that ends during the pause ends the run here, instead of drawing the menu once more.
    // With no_wait the stream state is not looked at.
    if (!s.no_wait && s.in->eof()) throw End_Of_Input{};
}

int Magsgi_Main(Magsgi_State& s) {
    *s.out << " ... Reading database ....\n" << std::flush;
    Read_Magnetic_Data();
    if (ERR_MagDB) {
        *s.out << " ... Error reading the database ....\n" << Trim_Right(ERR_MagDB_Mess) << "\n"
               << std::flush;
        // The message would vanish with a console window that closes at exit, so an interactive
        // run waits for a line first. End of input is no error here, and the exit code is 1 either
        // way.
        if (!s.no_wait) {
            *s.out << " ... Press <cr> to finish" << std::flush;
            std::string line;
            LTCX_Lines::Get_Line(*s.in, line);
        }
        return 1;
    }
    *s.out << " ... done ....\n";
    // Opened after the database has been read, so a database failure returns before the results
    // file is involved.
    s.results = std::make_unique<LTCX_Files::Output_File>(Results_File_Name);
    if (!*s.results) {
        *s.out << " => " << s.results->Error() << "\n";
        return 1;
    }
    try {
        for (;;) {
            Clear_Console(s);
            Banner(s);
            if (!s.notation_asked) {
                s.menu = Ask(s, " => Please entre the option: (1) use uvw-like operators (2) use mxmymz operators: ", 4);
                // Set after Ask has returned: if the input ends at that prompt the flag stays
                // false, and the handler below uses this to tell a run without any answer from one
                // that was cut short later.
                s.notation_asked = true;
                // Leading blanks are not removed here, so " 2" is reported as neither answer and
                // the u,v,w form stays.
                if (Trim_Right(s.menu) == "2") MagDB_Mxmymz_Symbols = true;
                else if (!Trim_Right(s.menu).empty() && Trim_Right(s.menu) != "1")
                    *s.out << " => The answer " << Quoted_Answer(s.menu)
                           << " is neither 1 nor 2: the operators are written u,v,w\n";
            }
            Menu(s);
            s.menu = Ask(s, " OPTION: ", 4);
            // Trimmed at both ends, so " 3" selects look-up 3. "03" has two characters, fails the
            // size test below and is reported as no option.
            const std::string choice = Trim_Right(Trim_Left(s.menu));
            if (choice.empty() || choice == "0") break;
            LTCX_Crystallographic_Symmetry::Hex_Axes = false;
            if (choice.size() == 1 && choice[0] >= '1' && choice[0] <= '5') {
                s.found = Look_Up(s, choice[0]);
                if (s.found)
                    Report(s, choice[0]);
                else
                    *s.out << " => Error in the previous command ...\n";
            } else if (choice == "6") {
                List_OG_Family(s);
                // The lists go straight back to the menu, past the blank line and the Pause that
                // end the other choices.
                continue;
            } else if (choice == "7") {
                List_BNS_Family(s);
                continue;
            } else if (choice == "8") {
                List_Type4_Transformations(s);
                continue;
            } else {
                *s.out << " => The option " << Quoted_Answer(choice) << " is none of 0 to 8\n";
                *s.out << " => Error in the previous command ...\n";
            }
            *s.out << " \n";
            Pause(s);
        }
    } catch (const End_Of_Input&) {
        *s.out << "\n";
        // Not even the first answer: nothing was looked up, and the results
        // of an earlier session stay as they were.
        if (!s.notation_asked) {
            *s.out << " => No answer given (the input ended): nothing was looked up\n";
            return 1;
        }
    }
    // Reached from the exit answers and from an input that ended after the notation question, so
    // reports already written are kept in both cases.
    if (!s.results->Commit()) {
        *s.out << " => " << s.results->Error() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace Magsgi
