// Lines of a text file whatever system wrote it: LF (Unix), CR LF (DOS,
// Windows) and a lone CR (the old Mac OS) all end a line. std::getline knows
// only LF, which reads a whole old Mac file as one line.
//
//     for (std::string line; LTCX_Lines::Get_Line(in, line);) ...
//     for (std::size_t at = 0; LTCX_Lines::Next_Line(text, at, line);) ...
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LTCX_Lines {

namespace Detail {

// How a stream's lines are split, kept with the stream (0 not yet known):
// by std::getline, whose scan of the buffer is fast, while the text has no
// lone CR; character by character once it has one, or when the stream
// cannot step back (a pipe, the console).
enum Split_Mode : long { Unknown = 0, By_Getline = 1, By_Character = 2 };
inline int Split_Mode_Index() {
    static const int index = std::ios_base::xalloc();
    return index;
}

inline std::istream& Get_Line_By_Character(std::istream& in, std::string& line, std::size_t& bytes) {
    line.clear();
    bytes = 0;
    const std::istream::sentry ok(in, true);
    if (!ok) return in;
    using Traits = std::istream::traits_type;
    std::streambuf* buf = in.rdbuf();
    for (;;) {
        const Traits::int_type c = buf->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            in.setstate(bytes == 0 ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
            return in;
        }
        ++bytes;
        if (c == '\n') return in;
        if (c == '\r') {
            if (Traits::eq_int_type(buf->sgetc(), Traits::to_int_type('\n'))) {
                buf->sbumpc();
                ++bytes;
            }
            return in;
        }
        line.push_back(Traits::to_char_type(c));
    }
}

}  // namespace Detail

// The UTF-8 byte-order mark, which many editors write at the start of a
// text file: no part of its first line.
inline constexpr std::string_view Byte_Order_Mark = "\xEF\xBB\xBF";

namespace Detail {

// Whether `text` starts with the mark: asked of every line read, so its
// first byte is tested alone first (starts_with may be a call of memcmp).
[[gnu::always_inline]] inline bool Starts_With_Mark(std::string_view text) {
    return text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
           static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF;
}

// The bytes of w (eight characters) equal to c, as the high bit of each.
inline std::uint64_t Bytes_Equal(std::uint64_t w, unsigned char c) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t x = w ^ (0x0101010101010101ULL * c);
    return ~(((x & low7) + low7) | x | low7);
}

// The first carriage return of `text`, or npos. Most lines of data are
// short, where a call of memchr costs more than the line: eight
// characters at a time (the last eight overlapping those before), no
// character read past the text.
inline std::size_t Find_CR(std::string_view text) {
    const std::size_t n = text.size();
    if (n > 64) return text.find('\r');
    const char* p = text.data();
    const auto first = [](std::uint64_t m) {
        if constexpr (std::endian::native == std::endian::little) return std::size_t(std::countr_zero(m) / 8);
        else return std::size_t(std::countl_zero(m) / 8);
    };
#if defined(__SSE2__)
    if (n >= 16 && n <= 32) {
        // The first and the last sixteen: the moves that most copies of
        // such a text make, so the loads take what they just wrote.
        const __m128i cr = _mm_set1_epi8('\r');
        const unsigned a = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), cr)));
        if (a != 0) return std::size_t(std::countr_zero(a));
        const unsigned b = unsigned(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), cr)));
        return b != 0 ? n - 16 + std::size_t(std::countr_zero(b)) : std::string_view::npos;
    }
#endif
    if (n >= 8) {
        std::uint64_t w;
        std::size_t k = 0;
        for (; k + 8 <= n; k += 8) {
            std::memcpy(&w, p + k, 8);
            if (const std::uint64_t m = Bytes_Equal(w, '\r')) return k + first(m);
        }
        if (k == n) return std::string_view::npos;
        std::memcpy(&w, p + n - 8, 8);
        const std::uint64_t m = Bytes_Equal(w, '\r');
        return m ? n - 8 + first(m) : std::string_view::npos;
    }
    if (n >= 4) {
        // The first and the last four as one word.
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        if constexpr (std::endian::native == std::endian::big) a = __builtin_bswap32(a), b = __builtin_bswap32(b);
        const std::uint64_t m = Bytes_Equal(std::uint64_t(a) | std::uint64_t(b) << 32, '\r');
        if (m == 0) return std::string_view::npos;
        const std::size_t at = std::size_t(std::countr_zero(m) / 8);
        return at < 4 ? at : n - 8 + at;
    }
    for (std::size_t k = 0; k < n; ++k)
        if (p[k] == '\r') return k;
    return std::string_view::npos;
}

// What Split_Line does with the line getline took: its carriage return
// at the end taken off, or the stream stepped back to just after a lone
// one inside (the stream's lines are split character by character from
// then on).
inline std::istream& After_Getline(std::istream& in, std::string& line, std::size_t& bytes, long& mode) {
    const bool newline = !in.eof();
    bytes = line.size() + (newline ? 1 : 0);
    const std::size_t cr = Find_CR(line);
    if (cr == std::string::npos) return in;
    if (cr + 1 == line.size()) {  // CR LF, or a CR that ends the file
        line.pop_back();
        return in;
    }
    // A lone CR inside what getline took: the rest goes back to the stream,
    // and this stream's lines are split character by character from now on.
    const std::streamoff back = std::streamoff(bytes - (cr + 1));
    in.clear(in.rdstate() & ~std::ios::eofbit);
    if (in.seekg(-back, std::ios::cur)) {
        line.resize(cr);
        bytes = cr + 1;
        mode = Detail::By_Character;
    } else {
        in.setstate(std::ios::badbit);  // never a line silently lost
    }
    return in;
}

inline std::istream& Split_Line(std::istream& in, std::string& line, std::size_t& bytes, long& mode) {
    if (mode == Detail::By_Character) return Detail::Get_Line_By_Character(in, line, bytes);
    bytes = 0;
    // A line feed is a line feed whatever the stream's locale: not widened.
    if (!std::getline(in, line, '\n')) return in;
    return After_Getline(in, line, bytes, mode);
}

// The mark goes only where the line began at the start of the file (a
// stream read again from its start has it again); a stream that cannot
// tell where it stands (a pipe) starts with its first line read.
inline void Drop_Mark(std::istream& in, std::string& line, std::size_t bytes, bool first_call) {
    if (Starts_With_Mark(line)) {
        const std::streamoff at = in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
        if (at >= 0 ? at == std::streamoff(bytes) : first_call) line.erase(0, Byte_Order_Mark.size());
    }
}

// The get area of a stream buffer, reached through pointers to the members
// that only classes derived from std::streambuf may name.
struct Get_Area : std::streambuf {
    static const char* Next(const std::streambuf& b) { return (b.*&Get_Area::gptr)(); }
    static const char* End(const std::streambuf& b) { return (b.*&Get_Area::egptr)(); }
    static void Advance(std::streambuf& b, int n) { (b.*&Get_Area::gbump)(n); }
};

// The common line of a good stream with nothing tied to it, taken in place
// from its buffer when the buffer holds it whole with its line feed: `text`
// the line in the buffer, without its line end (a CR LF or a LF), as
// std::getline and Get_Line leave it but with one scan and no sentry.
// False, with nothing taken, for any other line (a carriage return but at
// its end, a byte-order mark, a line that runs past the buffer): the
// general way then takes it.
// `readable` (when given) receives how many characters of the buffer lie
// from the line's start on, the line's own among them.
[[gnu::always_inline]] inline bool Take_Buffered_Line(std::istream& in, std::string_view& text,
                                                      std::size_t* readable = nullptr) {
    std::streambuf* const buf = in.rdbuf();
    if (in.rdstate() != std::ios::goodbit || in.tie() || !buf) return false;
    const char* const from = Get_Area::Next(*buf);
    const char* const end = Get_Area::End(*buf);
    std::size_t n = 0, cr = std::string_view::npos;
    bool found = false;
#if defined(__SSE2__)
    // Lines of up to 64 characters, sixteen at a time within the buffer:
    // the line feed and any carriage return before it in one pass.
    const __m128i lf_v = _mm_set1_epi8('\n'), cr_v = _mm_set1_epi8('\r');
    for (std::size_t k = 0; k < 64 && end - from >= std::ptrdiff_t(k + 16); k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
        const unsigned lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf_v)));
        const unsigned crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr_v)));
        const unsigned before = lf != 0 ? (lf & (0u - lf)) - 1 : 0xFFFFu;
        if ((crs & before) != 0 && cr == std::string_view::npos) cr = k + std::size_t(std::countr_zero(crs & before));
        if (lf != 0) {
            n = k + std::size_t(std::countr_zero(lf));
            found = true;
            break;
        }
    }
    if (!found)
#endif
    {
        if (from == end) return false;
        const auto* const lf = static_cast<const char*>(std::memchr(from, '\n', std::size_t(end - from)));
        if (!lf) return false;
        n = std::size_t(lf - from);
        cr = Find_CR(std::string_view(from, n));
    }
    if ((cr != std::string_view::npos && cr + 1 != n) || n >= 0x7FFFFFFF ||
        Starts_With_Mark(std::string_view(from, n)))
        return false;
    Get_Area::Advance(*buf, int(n + 1));
    text = std::string_view(from, cr != std::string_view::npos ? n - 1 : n);
    if (readable) *readable = std::size_t(end - from);
    return true;
}

}  // namespace Detail

// The next line of `in` into `line`, its line end taken from the stream and
// not kept; `bytes` counts what was taken (the line and its end, and the
// byte-order mark before the first line, which the line does not keep).
// As std::getline: the stream fails when nothing was left to read, and is
// at its end (not failed) after a last line with no line end.
inline std::istream& Get_Line(std::istream& in, std::string& line, std::size_t& bytes) {
    long& mode = in.iword(Detail::Split_Mode_Index());
    const bool first_call = mode == Detail::Unknown;
    if (first_call) {
        if (!in.good()) return Detail::Get_Line_By_Character(in, line, bytes);
        const std::ios::iostate state = in.rdstate();
        mode = in.tellg() >= 0 ? Detail::By_Getline : Detail::By_Character;
        in.clear(state);
    }
    Detail::Split_Line(in, line, bytes, mode);
    Detail::Drop_Mark(in, line, bytes, first_call);
    return in;
}
inline std::istream& Get_Line(std::istream& in, std::string& line) {
    std::size_t bytes = 0;
    return Get_Line(in, line, bytes);
}

// The next line of `in` where it lies in the stream's buffer, without its
// line end, when it is a common line (see Get_Line_Inline) that the buffer
// holds whole; false, with nothing taken, for any other (Get_Line_Inline
// then takes it).
[[gnu::always_inline]] inline bool Get_Line_In_Place(std::istream& in, std::string_view& text) {
    return in.iword(Detail::Split_Mode_Index()) == Detail::By_Getline && Detail::Take_Buffered_Line(in, text);
}
// The same, with how many characters of the buffer may be read from the
// line's start on (the line's own and those after it, until the buffer is
// refilled or the stream read again): a reader may look at the line where
// it lies, past its end, instead of at a copy it has only just written.
[[gnu::always_inline]] inline bool Get_Line_In_Place(std::istream& in, std::string_view& text,
                                                     std::size_t& readable) {
    return in.iword(Detail::Split_Mode_Index()) == Detail::By_Getline &&
           Detail::Take_Buffered_Line(in, text, &readable);
}

// Get_Line for a reader that takes a file a line at a time in its own
// loop and needs no count of bytes: the common line (of a stream split by
// getline, with no carriage return but at its end and no byte-order mark)
// is read in place, the others as Get_Line reads them. False when no line
// was read (as !Get_Line).
[[gnu::always_inline]] inline bool Get_Line_Inline(std::istream& in, std::string& line) {
    long& mode = in.iword(Detail::Split_Mode_Index());
    if (mode != Detail::By_Getline) [[unlikely]]
        return bool(Get_Line(in, line));
    if (std::string_view text; Detail::Take_Buffered_Line(in, text)) [[likely]] {
        line.assign(text);
        return true;
    }
    if (!std::getline(in, line, '\n')) return false;
    const std::size_t cr = Detail::Find_CR(line);
    if ((cr == std::string::npos || cr + 1 == line.size()) && !Detail::Starts_With_Mark(line)) [[likely]] {
        if (cr != std::string::npos) line.pop_back();
        return true;
    }
    std::size_t bytes = 0;
    Detail::After_Getline(in, line, bytes, mode);
    Detail::Drop_Mark(in, line, bytes, false);
    return bool(in);
}

// The line of `text` that starts at `at`, without its line end; `at` moves
// past the end. False when no line is left (a text that ends with a line end
// has no empty line after it). A byte-order mark at the start of `text` is
// no part of its first line.
inline bool Next_Line(std::string_view text, std::size_t& at, std::string_view& line) {
    if (at == 0 && text.starts_with(Byte_Order_Mark)) at = Byte_Order_Mark.size();
    if (at >= text.size()) return false;
    // The first line feed or carriage return, window by window: in each a
    // line feed by memchr, then a carriage return before it (two vector
    // scans, where find_first_of tests the pair at every byte). The window
    // bounds the scan for a line feed, so a text of lone CRs stays linear.
    constexpr std::size_t Window = 256;
    std::size_t end = std::string_view::npos;
    for (std::size_t from = at; from < text.size(); from += Window) {
        const std::string_view w = text.substr(from, Window);
        const std::size_t lf = w.find('\n'), cr = w.substr(0, lf).find('\r');
        if (cr != std::string_view::npos || lf != std::string_view::npos) {
            end = from + (cr != std::string_view::npos ? cr : lf);
            break;
        }
    }
    if (end == std::string_view::npos) {
        line = text.substr(at);
        at = text.size();
        return true;
    }
    line = text.substr(at, end - at);
    at = end + 1;
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
    return true;
}

}  // namespace LTCX_Lines
