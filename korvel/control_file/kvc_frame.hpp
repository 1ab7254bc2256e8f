// The frame of the control-file reader and writer: the line source with
// give-back, the error record, and the default table of the section readers
// and writers (the table itself and the job-wide state that outlives the
// reset of the tables are in state/kvc_frame.hpp).
#pragma once

#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <initializer_list>
#include <istream>
#include <new>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "math/fixed_format.hpp"
#include "math/free_format.hpp"
#include "math/narrowing.hpp"
#include "state/free_numbers.hpp"
#include "state/kvc_frame.hpp"
#include "state/kvc_layout.hpp"
#include "state/kvc_places.hpp"

namespace Korvel {

// The largest magnitude of a real that a control file holds (a code names
// a few thousand parameters; no cell, position, width or angle comes near).
inline constexpr double Max_Kvc_Value = 1.0e9;
// The largest of a value on the scale of the counts (a scale factor, a
// background level): it follows the counts of its pattern, whatever their
// unit, and only a value whose square has no single-precision value is none.
inline constexpr double Max_Count_Value = LTCX_Narrow::Squarable_Single;

struct Kvc_Line_Places;

// The lines of the control file as the readers take them. Every line taken
// from the stream is counted once in FindFMT_State.line_count (a line given
// back is uncounted and counted again by whoever takes it next) and echoed
// once to the debug listing.
class Kvc_Lines {
public:
    Kvc_Lines(std::istream& in, std::string file_name, std::ostream* echo = nullptr)
        : in_(in), file_(std::move(file_name)), echo_(echo) {}
    void Set_Echo(std::ostream* echo) { echo_ = echo; }
    std::ostream* Echo() const { return echo_; }   // the debug listing, or none
    const std::string& File() const { return file_; }
    // Where the lines of the values that the set-up checks are noted (none
    // by default: a reading of a part of a file notes nothing).
    void Set_Places(Kvc_Places* places) { places_ = places; }
    // Notes the line read last as the place of `item`.
    void Note(Kvc_Item item, int i = 0, int j = 0) {
        if (places_) places_->Note(item, Line_Number(), i, j);
    }

    // The next line as it stands (no '\r', at most 512 characters); false at
    // the end of the file.
    bool Raw(std::string& line);
    // The next line, left-adjusted, skipping lines whose first character is '!'.
    bool Raw_Data(std::string& line);
    // Gives the line back: the next Raw returns it again.
    void Give_Back(std::string line);
    // The comment lines of the phase heads that carry an earlier run's
    // Bragg R ("... ==> Current R_Bragg for Pattern# n: r"), whichever
    // reader passed over them.
    const std::vector<std::string>& Bragg_R_Lines() const { return bragg_r_lines_; }

    // The next data line (blank, '!' and '#' lines skipped) checked against
    // a field template by FindFMT; false, with the error record set, when it
    // does not match or the file has ended.
    bool Data(std::string_view model, std::string& line, std::string& format);
    template <class... Args>
    bool Items(std::string_view model, Args&... items) {
        return Items_Any_Size(model, items...) && In_Range(items...);
    }
    // The same for a line of values on the scale of the counts.
    template <class... Args>
    bool Count_Items(std::string_view model, Args&... items) {
        return Items_Any_Size(model, items...) && In_Count_Range(items...);
    }
    // The same without the range of In_Range, for a line whose quantity
    // takes any size (a limit that a huge value lifts), checked by its reader.
    template <class... Args>
    bool Items_Any_Size(std::string_view model, Args&... items) {
        if (!Data(model, line_, format_)) return false;
        std::string error;
        if (!LTCX_Format::Read_Formatted(line_, format_, error, items...)) return Fail({" => Unreadable line: " + error});
        return true;
    }

    // The data line read last, left-adjusted (the words after its fields).
    const std::string& Last_Data_Line() const { return line_; }
    // The same for a line of the fields the rows of kvc_layout.hpp give, in
    // their order: an integer field for an integer place, a real for a real,
    // a word for a text, each real held to its bound.
    bool Place_Items(const Kvc_Line_Places& items);
    // The line of a block's fields in a layout, into the records (and the
    // line of their codes after it, where the block's codes stand below).
    bool Read_Fields(Kvc_Block block, Kvc_Line line, const Kvc_Records& records);
    // The same for a line described outside the blocks (a line of a
    // Laue-class table).
    bool Read_Fields(const Kvc_Block_Description& d, Kvc_Line line, const Kvc_Records& records);

    // No quantity of a control file reaches Max_Kvc_Value (the largest, a
    // code, names at most a few thousand parameters), and no value on the
    // scale of the counts Max_Count_Value: a real beyond is damage, which the
    // run would list as asterisks or refine into a singular matrix. The line
    // just read is refused, naming the value; true when none is beyond.
    template <class... Args>
    bool In_Range(const Args&... items) {
        return Within(Max_Kvc_Value, " => A value beyond any quantity of a control file (above 1E9):", items...);
    }
    template <class... Args>
    bool In_Count_Range(const Args&... items) {
        return Within(Max_Count_Value, " => A value beyond any count of a control file (above 1E18):", items...);
    }
    template <class... Args>
    bool Within(double bound, std::string_view beyond, const Args&... items) {
        bool ok = true;
        std::string word;
        const auto check = [&](const auto& x) {
            if constexpr (std::is_floating_point_v<std::decay_t<decltype(x)>>)
                if (ok && !(std::fabs(x) <= bound)) ok = false, word = LTCX_Format::Fmt_G(x, 14, 6);
        };
        (check(items), ...);
        if (ok) return true;
        return Fail({std::string(beyond) + word});
    }

    // Error record of the reading: code 100, the message lines, then a line
    // naming the file and the line. Always returns false.
    bool Fail(std::initializer_list<std::string> lines) { return Fail_Code(100, lines); }
    // The same for a line read before (`line`, from 1).
    bool Fail_At(int line, std::initializer_list<std::string> lines);
    // Adds the place line of `line` to an error record set elsewhere (a
    // check made after the line was read).
    void Place_At(int line);
    bool Fail_Code(int code, std::initializer_list<std::string> lines);
    // A FindFMT error found after the line was taken: FindFMT's own report
    // of `code` for the line at `position`, then the place line.
    bool Fail_Field(int code, std::string_view line, int position);
    bool Failed() const { return LTCX_String_Utilities::FindFMT_State.code != 0; }
    // The line a block's reader takes next, named after the place of a
    // failure ("", none): a block put where another was due is then told
    // from a damaged line.
    void Expect(std::string what) { expected_ = std::move(what); }
    int Line_Number() const { return LTCX_String_Utilities::FindFMT_State.line_count; }

private:
    std::istream& in_;
    std::string file_;
    std::ostream* echo_;
    Kvc_Places* places_ = nullptr;
    std::deque<std::string> back_;
    std::vector<std::string> bragg_r_lines_;
    std::string line_, format_;
    std::string expected_;
    void Add_Place_Line();
    // The error of a line of places with a real beyond its bound: that of
    // the first quantity beyond, else that of the first count.
    bool Beyond_Bounds(std::span<const Kvc_Value_Place> items);
};

// The places of a block's fields on one of its lines, in the order of
// their rows, each code after its value (`codes`: the codes alone, of a
// block whose codes stand below), and room for more.
struct Kvc_Line_Places {
    // The places are set as they are added and only the first `count` are
    // read: a line's places are made anew for every line read, so the
    // slots after them are not reset each time.
    Kvc_Line_Places() {}
    static constexpr std::size_t Capacity = 40;
    union {
        Kvc_Value_Place at[Capacity];
    };
    // The line checker's model of the fields ('i' or 'f' a field), kept as
    // the places are added rather than gathered again for every line.
    union {
        char model[Capacity];
    };
    // The texts of the places of words (neither number pointer set), at
    // their positions.
    union {
        std::string* word_at[Capacity];
    };
    std::size_t count = 0;
    bool words = false;  // a place of a text among them
    // A flag among them (at most one a line): read as an integer at its
    // slot, then set.
    bool* flag_at = nullptr;
    std::size_t flag_slot = 0;
    void Add(Kvc_Value_Place p) {
        model[count] = p.real ? 'f' : 'i';
        at[count++] = p;
    }
    // The line checker's model of a word of at most `width` (1 to 14)
    // characters: '1' to '9', then 'A' to 'E'.
    static constexpr char Word_Model(int width) { return width <= 9 ? char('0' + width) : char('A' + width - 10); }
    // The place a row's function gives, made in its slot (no copy of it
    // through the stack: a line of many fields is read for every line).
    template <class Made>
    Kvc_Value_Place& Add_Made(Made&& made) {
        Kvc_Value_Place& p = *::new (static_cast<void*>(&at[count])) Kvc_Value_Place(made());
        model[count++] = p.real ? 'f' : 'i';
        return p;
    }
    // A flag, read in an integer field.
    void Add_Flag(bool& flag) {
        at[count] = {};
        flag_at = &flag, flag_slot = count;
        model[count++] = 'i';
    }
    // A word of at most `width` characters.
    void Add_Word(std::string& text, int width) {
        at[count] = {};
        word_at[count] = &text;
        model[count++] = Word_Model(width);
        words = true;
    }
    void Add(const Kvc_Line_Places& more) {
        if (more.flag_at) flag_at = more.flag_at, flag_slot = count + more.flag_slot;
        for (std::size_t k = 0; k < more.count; ++k) {
            at[count] = more.at[k];
            if (more.words) word_at[count] = more.word_at[k];
            model[count++] = more.model[k];
        }
        words = words || more.words;
    }
    std::span<const Kvc_Value_Place> All() const { return {at, count}; }
    std::string_view Model() const { return {model, count}; }
};
Kvc_Line_Places Kvc_Fields_Places(Kvc_Block block, Kvc_Line line, const Kvc_Records& records, bool codes = false);
// The line the writer gives for a block's fields in a layout (codes beside
// their values, the block's text after them), and the line of their codes
// of a block whose codes stand below.
std::string Kvc_Fields_Text(Kvc_Block block, Kvc_Line line, const Kvc_Held& records);
std::string Kvc_Codes_Text(Kvc_Block block, Kvc_Line line, const Kvc_Held& records);
// The whole line of a block for the records' pattern: its head (when
// `head`), its values, and their codes' line where they stand below.
void Write_Kvc_Block(std::ostream& out, Kvc_Block block, const Kvc_Held& records, bool head = true);
// The same for a line described outside the blocks; its head where given.
void Write_Kvc_Block(std::ostream& out, const Kvc_Block_Description& d, const Kvc_Held& records,
                     bool head = true);

// The blocks of a pattern's range and zero line, by its x axis.
Kvc_Block Range_Block_Of(const Pattern_Entry& p);
Kvc_Block Zero_Block_Of(const Pattern_Entry& p);

// Splits a data-file text into name and extension at the last full stop of
// the file name itself (not of a folder); the extension keeps its full stop
// and at most 6 characters. No full stop: the whole text is the name.
void Split_Data_Name(std::string_view text, std::string& name, std::string& ext);

Kvc_Sections Default_Kvc_Sections();
// The job's section table with every section a caller left empty bound to
// its default reader or writer (a fresh Job_State binds none).
const Kvc_Sections& Kvc_Sections_Of(Job_State& job);

}  // namespace Korvel
