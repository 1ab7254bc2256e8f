#include "strativ/list_input.hpp"

#include <charconv>
#include <type_traits>

#include "math/data_lines.hpp"

namespace Strativ {

namespace {

bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

// The next item; a value separator after it is consumed with it.
List_Input::Item List_Input::Next(std::string& token, bool word) {
    if (slashed_) return Item::slash;
    if (repeat_ > 0) {
        --repeat_;
        if (repeat_null_) return Item::null;
        token = repeat_token_;
        return Item::value;
    }
    while (pos_ < text_.size() && Is_Blank(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return Item::end;
    const char c = text_[pos_];
    if (c == ',') {
        ++pos_;
        return Item::null;
    }
    if (c == '/' && !word) {
        slashed_ = true;
        return Item::slash;
    }
    token.clear();
    if (c == '\'' || c == '"') {
        ++pos_;
        while (pos_ < text_.size()) {
            if (text_[pos_] == c) {
                // A doubled quote stands for one quote inside the word.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == c) {
                    token += c;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            token += text_[pos_++];
        }
    } else {
        while (pos_ < text_.size() && !Is_Blank(text_[pos_]) && text_[pos_] != ',' &&
               (word || text_[pos_] != '/'))
            token += text_[pos_++];
    }
    while (pos_ < text_.size() && Is_Blank(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
    // r*v and r*: a repeat count first.
    if (c != '\'' && c != '"') {
        const std::size_t star = token.find('*');
        if (star != std::string::npos && star > 0) {
            int r = 0;
            auto [end, ec] = std::from_chars(token.data(), token.data() + star, r);
            if (ec == std::errc() && end == token.data() + star && r > 0) {
                repeat_token_ = token.substr(star + 1);
                repeat_null_ = repeat_token_.empty();
                repeat_ = r;
                return Next(token, word);
            }
        }
    }
    return Item::value;
}

namespace {

// The value of one token: an integer written as one (2.0 is no layer
// count), a finite real, or the word itself.
bool Convert(const std::string& token, std::string& v) {
    v = token;
    return true;
}
template <class T>
bool Convert(const std::string& token, T& v) {
    T value{};
    if constexpr (std::is_integral_v<T>) {
        if (!LTCX_Number_Words::Read_Integer(token, value)) return false;
    } else if (!LTCX_Lines::List_Value(token, value)) {
        return false;
    }
    v = value;
    return true;
}

}  // namespace

// An empty value or a slash leaves the variable as it is; the end of the
// text fails the read.
template <class T>
bool List_Input::Get_Value(T& v) {
    std::string token;
    const Item item = Next(token, std::is_same_v<T, std::string>);
    if (item != Item::value) return item != Item::end;
    return Convert(token, v);
}

bool List_Input::Get(std::string& v) { return Get_Value(v); }

template <class T>
bool List_Input::Get_Written(T& v) {
    std::string token;
    refused_.clear();
    if (Next(token) != Item::value) return false;
    if (Convert(token, v)) return true;
    refused_ = token;
    return false;
}

template bool List_Input::Get_Written<int>(int&);
template bool List_Input::Get_Written<float>(float&);
template bool List_Input::Get_Value<int>(int&);
template bool List_Input::Get_Value<float>(float&);
template bool List_Input::Get_Value<double>(double&);
template bool List_Input::Get_Value<std::string>(std::string&);

}  // namespace Strativ
