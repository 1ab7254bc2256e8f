// The instrument resolution file (.irf) of the refinement program's family,
// read into a plain record: the kept keyword lines, the asymmetry and
// wavelength lines, the six coefficients of an angular file, the table of
// 2theta, HG, HL, and the time-of-flight constants of one bank. The
// plotters interpret the record against their own state.
//
// Below the record lies the keyword level that every reader of these files
// shares: the lines of an open file (counted, cut, shifted left, one held
// back for the next section), the keyword a line starts with, the numbers
// of a keyword line and the table rows. The readers differ in what they do
// with a keyword, not in how they read it.
#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace LTCX_Resolution_File {

// ---- the keyword level ------------------------------------------------------

// The keywords a line may start with, each written in upper case.
enum class Keyword {
    None, JOBT, THRG, ENRG, S2ENRG, CTHM, RKK, GEOM, PROF, NPROF, ASYM, WAVE, TOFRG, D2TOF, ZD2TOF, D2TOT, ZD2TOT,
    TWOTH, SIGMA, GAMMA, ALFBE, ALFBT, LIST_SIG_GAM_ALF_BET_SHIFT, LIST_SIG_GAM_ALF_BET, LISTALFBET, LIST_SHIFT,
    LISTSIGGAM, END
};
std::string_view Name(Keyword k);

// How a line's keyword is told from its start (the longest keyword wins).
enum class Match {
    Upper_Case,  // the line starts with the keyword as written
    Any_Case,    // the same in either case
    First_Word,  // the first five characters, cut at the first blank and
                 // upper-cased, are the whole keyword ("RKK 0.8", not "RKK0.8")
};
Keyword Keyword_Of(std::string_view line, Match match);

// The text after the keyword that starts the line (the whole line for None).
std::string_view After(std::string_view line, Keyword k);

// "!" or "#" first.
bool Is_Comment(std::string_view line);

// Free-format numbers: blanks, tabs or commas between them, a "/" or "!"
// item ends the list, a D exponent reads as E, text after the last wanted
// number is ignored. True when values.size() numbers read, each a finite
// single-precision number (an integer: digits only, with a sign).
bool Numbers(std::string_view text, std::span<float> values);
bool Numbers(std::string_view text, std::span<int> values);

// Where a file read in sections stands: the lines read so far and a line
// handed back for the next section. A caller that reads one file over
// several calls keeps it between them.
struct Position {
    int line = 0;
    bool held = false;
    std::string held_text;
};

// The lines of an open file: each without its carriage return, cut to
// max_length characters (0: not cut), then shifted left (blanks and tabs)
// with its trailing blanks dropped.
class Lines {
  public:
    Lines(std::istream& in, Position& at, std::size_t max_length = 0) : in_(in), at_(at), max_(max_length) {}
    // False at the end of the file. `adjust` false: the line as it stands
    // (a title).
    bool Next(std::string& text, bool adjust = true);
    // The next line that is neither blank nor a comment.
    bool Next_Data(std::string& text);
    // The line goes back to be the next one read.
    void Hold(std::string text);
    // The number (from 1) of the last line read.
    int Number() const { return at_.line; }

  private:
    std::istream& in_;
    Position& at_;
    std::size_t max_;
};

// A keyword line: its number, its text and the keyword it starts with.
struct Keyword_Line {
    int number = 0;
    std::string text;
    Keyword key = Keyword::None;
    std::string_view Rest() const { return After(text, key); }
    // The numbers after the keyword.
    bool Values(std::span<float> v) const { return Numbers(Rest(), v); }
    bool Values(std::span<int> v) const { return Numbers(Rest(), v); }
};

// The next line that is neither blank nor a comment, with its keyword;
// false at the end of the file. The sections of a bank are read with it up
// to the line whose keyword is END.
bool Next_Keyword_Line(Lines& in, Match match, Keyword_Line& out);

// How the keyword lines of a time-of-flight bank ended.
enum class Bank_End { End_Line, End_Of_File, Stopped };

// The keyword lines of one bank, each given to `each` (which returns false
// to stop the reading), up to the line whose keyword is END.
template <class Each>
Bank_End Read_Bank(Lines& in, Match match, Each&& each) {
    Keyword_Line l;
    while (Next_Keyword_Line(in, match, l)) {
        if (l.key == Keyword::END) return Bank_End::End_Line;
        if (!each(static_cast<const Keyword_Line&>(l))) return Bank_End::Stopped;
    }
    return Bank_End::End_Of_File;
}

// Table rows of values.size() / width numbers each, one row a line (comment
// lines skipped when `skip_comments`), their texts kept in `texts` when
// given and each row's line number in `row_lines`. 0 when all read, else
// the number of the line that does not (one past the last line at the end
// of the file).
int Rows(Lines& in, std::size_t width, std::span<float> values, bool skip_comments,
         std::vector<std::string>* texts = nullptr, std::vector<int>* row_lines = nullptr);
// values.size() numbers in free format over as many lines as they take
// (comment lines skipped); false when the file ends first or an item is
// no number. With `row_lines`, the number of the line where each row of
// `row_width` values begins.
bool Values_Over_Lines(Lines& in, std::span<float> values, std::size_t row_width = 0,
                       std::vector<int>* row_lines = nullptr);

// ---- the record of the plotters ----------------------------------------------

// How the file is read: the keyword lines then the six coefficients; the
// keyword lines then a count and that many rows; time-of-flight banks.
enum class Layout { Angular, Table, Time_Of_Flight };

// The keywords whose line is kept as it stands (the text after the keyword).
enum Kept { JOBT, THRG, CTHM, RKK, GEOM, PROF, TOFRG, D2TOF, TWOTH, Kept_Count };
inline constexpr std::array<const char*, Kept_Count> Kept_Names = {"JOBT",  "THRG",  "CTHM", "RKK",  "GEOM",
                                                                    "PROF",  "TOFRG", "D2TOF", "TWOTH"};

struct Resolution_File {
    std::string title;
    std::array<std::string, Kept_Count> kept;
    std::array<bool, Kept_Count> kept_given{};
    bool asym_given = false;
    float S_L = 0, D_L = 0;
    bool wave_given = false;
    std::string wave_text;  // the text after "WAVE"
    // Angular: U, V, W, X, Y, Z.
    bool coefficients_given = false;
    std::array<float, 6> coefficients{};
    // Table: the rows as given.
    std::vector<float> tth, hg, hl;
    // Time of flight: the constants of the bank read, and the banks seen.
    float d2tof = 0;
    std::array<float, 3> sigma{}, gamma{};
    std::array<float, 4> alfbe{}, alfbt{};
    int banks = 0;
};

// What failed, with the line (1-based; 0 when the file did not open).
enum class Failure { None, Open, Values, Number_Of_Points, Table_Values, No_Bank };
struct Read_Error {
    Failure failure = Failure::None;
    std::string file;
    int line = 0;
    explicit operator bool() const { return failure != Failure::None; }
};

// Reads `file` laid out as `layout`. `bank` (time of flight): 0 reads every
// bank (the last wins), n >= 1 stops at the "END" of bank n and fails when
// the file ends before it. On failure the record holds what was read.
Read_Error Read(const std::string& file, Layout layout, int bank, Resolution_File& out);

// The same from text already in memory (`file` names it in the error).
Read_Error Read_Text(const std::string& text, const std::string& file, Layout layout, int bank, Resolution_File& out);

}  // namespace LTCX_Resolution_File
