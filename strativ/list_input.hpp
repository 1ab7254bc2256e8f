// List-directed reading of one text, as the input file's readers use it:
// values separated by blanks or by a comma with optional blanks around it;
// r*v stands for r copies of v and r* for r empty values; an empty value
// (two commas, or a comma first) leaves its variable unchanged; a slash ends
// the reading, every remaining variable keeping its value. Words may be
// quoted with ' or ". A read fails on a value it cannot convert or when the
// text ends before the last variable.
#pragma once

#include <string>
#include <string_view>

namespace Strativ {

class List_Input {
  public:
    explicit List_Input(std::string_view text) : text_(text) {}

    bool Get(int& v) { return Get_Value(v); }
    bool Get(float& v) { return Get_Value(v); }
    bool Get(double& v) { return Get_Value(v); }
    // A word: up to a blank or comma, or the quoted text whole. A slash
    // inside a word belongs to it: file names carry folders.
    bool Get(std::string& v);
    // The next value only when one is written: false at an empty value, a
    // slash, the end or a word that is no integer.
    template <class T>
    bool Get_Written(T& v);
    // The word a failed Get_Written stopped on (empty when it stopped at an
    // empty value, a slash or the end).
    const std::string& Refused_Word() const { return refused_; }
    template <class... T>
    bool Read(T&... values) {
        return (Get(values) && ...);
    }

  private:
    enum class Item { value, null, slash, end };
    Item Next(std::string& token, bool word = false);
    template <class T>
    bool Get_Value(T& v);

    std::string_view text_;
    std::size_t pos_ = 0;
    bool slashed_ = false;
    int repeat_ = 0;  // copies of repeat_token_ still to give
    bool repeat_null_ = false;
    std::string repeat_token_;
    std::string refused_;
};

// One read of the values of `text`; false when the read fails.
template <class... T>
bool Read_List(std::string_view text, T&... values) {
    List_Input in(text);
    return in.Read(values...);
}

}  // namespace Strativ
