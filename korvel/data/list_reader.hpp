// Free-format reading of numbers across the lines of an auxiliary file, with
// the line number kept for error messages. A read starts on a new line and
// takes as many lines as its values need.
#pragma once

#include <charconv>
#include <istream>
#include <sstream>
#include <string>


namespace Korvel {

class List_Reader {
public:
    enum class Status { ok, end_of_file, bad_number };

    List_Reader(std::istream& in, std::string file) : in_(in), file_(std::move(file)) {}

    // Reads one line as text (a title or a record to skip).
    bool Line(std::string& text) {
        if (!std::getline(in_, text)) return false;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        ++line_;
        pending_.clear();
        pos_ = 0;
        return true;
    }
    bool Skip() {
        std::string s;
        return Line(s);
    }
    // The next read starts on a new line.
    void New_Read() { pos_ = pending_.size(); }
    // The next number of the current read; blank lines are passed over.
    template <class T>
    Status Next(T& value) {
        for (;;) {
            while (pos_ < pending_.size() && Is_Separator(pending_[pos_])) ++pos_;
            if (pos_ < pending_.size()) break;
            if (!std::getline(in_, pending_)) return Status::end_of_file;
            ++line_;
            pos_ = 0;
        }
        const std::size_t start = pos_;
        while (pos_ < pending_.size() && !Is_Separator(pending_[pos_])) ++pos_;
        const char* first = pending_.data() + start;
        const char* last = pending_.data() + pos_;
        T v{};
        auto [end, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || end != last) {
            // An integer field may be written as a real, and a real may be
            // written with a plus sign.
            double d = 0.0;
            const char* f = first + (first < last && *first == '+' ? 1 : 0);
            auto [end2, ec2] = std::from_chars(f, last, d);
            if (ec2 != std::errc() || end2 != last) return Status::bad_number;
            v = T(d);
        }
        value = v;
        return Status::ok;
    }
    // " (file, line n)" for a message.
    std::string Where() const { return " (" + file_ + ", line " + std::to_string(line_) + ")"; }
    int Line_Number() const { return line_; }

private:
    static bool Is_Separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }
    std::istream& in_;
    std::string file_;
    std::string pending_;
    std::size_t pos_ = 0;
    int line_ = 0;
};

}  // namespace Korvel
