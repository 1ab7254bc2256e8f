#include "math/latin1.hpp"

namespace LTCX_Latin1 {

namespace {

// The length of the UTF-8 character starting at i, 0 when malformed.
std::size_t Char_Length(std::string_view t, std::size_t i) {
    const auto b = static_cast<unsigned char>(t[i]);
    std::size_t n = 0;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b >= 0xE0 && b <= 0xEF) n = 3;
    else if (b >= 0xF0 && b <= 0xF4) n = 4;
    else return 0;
    if (i + n > t.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace

bool Is_Utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Char_Length(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Latin1_To_Utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(char(0xC0 | (b >> 6)));
            out.push_back(char(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

std::string File_Text_To_Utf8(std::string_view text) {
    return Is_Utf8(text) ? std::string(text) : Latin1_To_Utf8(text);
}

std::string Utf8_To_Latin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Char_Length(text, i);
        if (n == 0) {
            out.push_back('?');
            ++i;
            continue;
        }
        if (n == 1) {
            out.push_back(text[i]);
        } else if (n == 2 && static_cast<unsigned char>(text[i]) <= 0xC3) {
            out.push_back(char(((static_cast<unsigned char>(text[i]) & 0x1F) << 6) |
                               (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
        } else {
            out.push_back('?');
        }
        i += n;
    }
    return out;
}

Editor_Text Text_For_Editor(std::string_view bytes) {
    Editor_Text t;
    t.latin1 = !Is_Utf8(bytes);
    const std::string text = t.latin1 ? Latin1_To_Utf8(bytes) : std::string(bytes);
    const std::size_t first = text.find('\n');
    t.crlf = first != std::string::npos && first > 0 && text[first - 1] == '\r';
    if (!t.crlf) {
        t.utf8 = text;
        return t;
    }
    t.utf8.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) t.utf8.push_back(text[i]);
    return t;
}

std::string Bytes_For_File(std::string_view edited, std::string_view shown, const Editor_Text& form,
                           std::string_view original) {
    if (edited == shown) return std::string(original);
    std::string text = form.latin1 ? Utf8_To_Latin1(edited) : std::string(edited);
    if (!form.crlf) return text;
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace LTCX_Latin1
