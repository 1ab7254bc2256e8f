// Reader of magnetic_data.txt into a MagDB_Store.
//
// The file is read in steps: each step starts on a fresh line, takes the
// values it needs (continuing over further lines) and drops the rest of its
// last line. Values are separated by blanks or one comma; texts may be
// quoted with ' or " (a doubled quote stands for itself). Every count is
// checked against its limit before anything it counts is read, so a broken
// file is reported with its line, never read past the limits.
#include <charconv>
#include <limits>

#include "magnetic/magnetic_database_walk.hpp"
#include "math/line_ends.hpp"

namespace LTCX_Magnetic_Database {

namespace {

class Step_Reader {
  public:
    Step_Reader(std::string_view text, std::string_view name) : text_(text), name_(name) {}

    // Starts a step on the next line; false at the end of the file.
    bool Begin() {
        if (!Next_Line()) return Fail_End();
        comma_ = false;
        started_ = false;
        return true;
    }

    bool Int(std::int32_t& value, std::string_view what) {
        std::string_view token;
        if (!Token(token, what)) return false;
        const char* first = token.data();
        const char* last = first + token.size();
        if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
        long long v = 0;
        auto [end, ec] = std::from_chars(first, last, v);
        if (first == last || ec != std::errc() || end != last ||
            v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            return Fail("An integer was expected for " + std::string(what) + ", found \"" +
                        std::string(token.substr(0, 40)) + "\"");
        value = static_cast<std::int32_t>(v);
        return true;
    }

    // A text cut to `width` and kept without trailing blanks.
    bool Text(std::string& value, std::size_t width, std::string_view what) {
        if (!Skip_Separators(what)) return false;
        value.clear();
        const char quote = line_[col_];
        if (quote == '\'' || quote == '"') {
            ++col_;
            for (;;) {
                if (col_ >= line_.size()) return Fail("Unbalanced quote in " + std::string(what));
                const char c = line_[col_++];
                if (c == quote) {
                    if (col_ < line_.size() && line_[col_] == quote) {
                        ++col_;
                    } else {
                        break;
                    }
                }
                value += c;
            }
            if (col_ < line_.size() && !Separator(line_[col_]))
                return Fail("A separator was expected after " + std::string(what));
        } else {
            const std::size_t start = col_;
            while (col_ < line_.size() && !Separator(line_[col_])) ++col_;
            value.assign(line_.substr(start, col_ - start));
        }
        if (value.size() > width) value.resize(width);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        return true;
    }

    bool Fail(const std::string& what) {
        error_ = what + ", " + std::string(context_) + ", at line " + std::to_string(line_no_) + " of " +
                 std::string(name_);
        return false;
    }
    bool Misnumbered(int, std::int32_t, bool hexagonal) {
        error_ = hexagonal ? "Error in numbering of hexagonal point operators"
                           : "Error in numbering of nonhexagonal point operators";
        return false;
    }
    const std::string& Error() const { return error_; }
    void Context(std::string_view context) { context_ = context; }

  private:
    static bool Separator(char c) { return c == ' ' || c == ',' || c == '\t'; }

    bool Next_Line() {
        if (next_ >= text_.size()) return false;
        LTCX_Lines::Next_Line(text_, next_, line_);
        col_ = 0;
        ++line_no_;
        return true;
    }

    bool Fail_End() {
        error_ = "The file ends early, " + std::string(context_) + ", after line " +
                 std::to_string(line_no_) + " of " + std::string(name_);
        return false;
    }

    // Moves to the start of the next value, over further lines if needed.
    bool Skip_Separators(std::string_view what) {
        for (;;) {
            while (col_ < line_.size() && (line_[col_] == ' ' || line_[col_] == '\t')) ++col_;
            if (col_ >= line_.size()) {
                if (!Next_Line()) return Fail_End();
                continue;
            }
            if (line_[col_] != ',') break;
            // One comma separates two values; a second one (or one before the
            // first value of a step) would stand for an empty value.
            if (comma_ || !started_) return Fail("Empty value for " + std::string(what));
            comma_ = true;
            ++col_;
        }
        comma_ = false;
        started_ = true;
        return true;
    }

    bool Token(std::string_view& token, std::string_view what) {
        if (!Skip_Separators(what)) return false;
        const std::size_t start = col_;
        while (col_ < line_.size() && !Separator(line_[col_])) ++col_;
        token = line_.substr(start, col_ - start);
        return true;
    }

    std::string_view text_, name_, line_;
    std::size_t next_ = 0, col_ = 0;
    long line_no_ = 0;
    bool comma_ = false, started_ = false;
    std::string error_;
    std::string_view context_ = "in the point operators";
};

}  // namespace

bool Parse_Magnetic_Text(std::string_view text, std::string_view name, MagDB_Store& store,
                         std::string& error) {
    Step_Reader in(text, name);
    // The shipped file holds about 52 bytes of text per listed position.
    if (Walk::Database(in, store, text.size(), 52)) return true;
    error = in.Error();
    return false;
}

}  // namespace LTCX_Magnetic_Database
