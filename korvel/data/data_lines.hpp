// The data file of a pattern as the readers walk it: whole lines with the
// count of lines read (for messages), one step back, and the messages that
// name the file and the line.
#pragma once

#include <istream>
#include <string>
#include <string_view>

namespace Korvel {

struct Job_State;

class Data_Lines {
public:
    Data_Lines(std::istream& in, std::string file, int& line_number)
        : in_(in), file_(std::move(file)), line_(line_number) {}

    // The next line (no '\r'); false at the end of the file.
    bool Get(std::string& text) {
        if (!std::getline(in_, text)) return false;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        ++line_;
        return true;
    }
    // The same, keeping the place of the line for Back.
    bool Get_Marked(std::string& text) {
        last_ = in_.tellg();
        if (!std::getline(in_, text)) return false;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        ++line_;
        return true;
    }
    // The line just read by Get_Marked is read again by the next Get.
    void Back() {
        in_.clear();
        in_.seekg(last_);
        --line_;
    }
    std::istream& Stream() { return in_; }
    const std::string& File() const { return file_; }
    int& Line() { return line_; }
    int Line_Number() const { return line_; }
    // " (FILE, line N)".
    std::string Where() const { return " (" + file_ + ", line " + std::to_string(line_) + ")"; }

private:
    std::istream& in_;
    std::string file_;
    int& line_;
    std::streampos last_{};
};

// The value after `key` in `line`; false when the key is absent or no
// number follows it.
bool Keyword_Value(std::string_view line, std::string_view key, float& value, bool& present);

}  // namespace Korvel
