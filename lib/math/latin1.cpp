/*
 * Converts text between Latin-1, UTF-8 and UTF-16, and lets a file be edited as UTF-8 and written
 * back with its untouched lines byte for byte as they were. Text_For_Editor splits the bytes into
 * lines and line ends, notes the encoding and joins the decoded lines with '\n'. Bytes_For_File
 * takes that record with the edited text, finds by a line diff which lines survived, copies their
 * stored bytes and encodes only the others. The readers of UTF-8 all step through the text by
 * Char_Length, so they agree on what is malformed.
 */
#include "math/latin1.hpp"

#include <algorithm>
#include <span>
#include <utility>

namespace LTCX_Latin1 {

namespace {

// The length of the UTF-8 character starting at i, 0 when malformed.
std::size_t Char_Length(std::string_view t, std::size_t i) {
    const auto b = static_cast<unsigned char>(t[i]);
    std::size_t n = 0;
    if (b < 0x80) return 1;
    // C0 and C1 could only begin overlong forms of ASCII, and F5 and above would pass U+10FFFF, so
    // none of them is a lead byte. A continuation byte (80 to BF) met here gives 0 too.
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b >= 0xE0 && b <= 0xEF) n = 3;
    else if (b >= 0xF0 && b <= 0xF4) n = 4;
    else return 0;
    // A character cut off by the end of the text is malformed; the test also keeps the loop below
    // inside the view.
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
            // E9 becomes C3 A9: its top two bits (3) go into the lead byte, its low six (29) into
            // the second.
            out.push_back(char(0xC0 | (b >> 6)));
            out.push_back(char(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

// Every byte string can be read as Latin-1, so only the UTF-8 test can tell the two apart. Plain
// ASCII and empty text pass it and are copied unchanged.
std::string File_Text_To_Utf8(std::string_view text) {
    return Is_Utf8(text) ? std::string(text) : Latin1_To_Utf8(text);
}

std::string Utf8_To_Latin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Char_Length(text, i);
        // A malformed byte costs one '?' and one step, so reading picks up again at the next sound
        // character.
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

namespace {

void Put_Utf8(std::string& out, unsigned c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

void Put_Unit(std::string& out, unsigned u, bool big) {
    const char hi = char(u >> 8), lo = char(u & 0xFF);
    out.push_back(big ? hi : lo);
    out.push_back(big ? lo : hi);
}

// Reads the bytes i and i + 1, so the caller must have checked that both exist.
unsigned Unit_At(std::string_view b, std::size_t i, bool big) {
    const auto x = static_cast<unsigned char>(b[i]), y = static_cast<unsigned char>(b[i + 1]);
    return big ? (unsigned(x) << 8 | y) : (unsigned(y) << 8 | x);
}

}  // namespace

std::string Utf16_To_Utf8(std::string_view bytes, bool big) {
    std::string out;
    out.reserve(bytes.size());
    // An odd byte at the end is half a unit and is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned c = Unit_At(bytes, i, big);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const unsigned low = Unit_At(bytes, i + 2, big);
            if (low >= 0xDC00 && low < 0xE000) {
                // A surrogate pair is one character: D83D DE00 gives 10000 + (3D << 10) + 200 =
                // 1F600, in hex. The extra step of 2 then passes over the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A surrogate left without its partner has no UTF-8 form and becomes U+FFFD.
        Put_Utf8(out, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
    }
    return out;
}

std::string Utf8_To_Utf16(std::string_view text, bool big) {
    std::string out;
    // Enough for any input: one to three bytes of UTF-8 give one unit of two bytes, and four bytes
    // give two units.
    out.reserve(2 * text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Char_Length(text, i);
        if (n == 0) {
            Put_Unit(out, '?', big);
            ++i;
            continue;
        }
        // The mask strips the length bits from the lead byte; each further byte then adds six
        // bits.
        unsigned c = static_cast<unsigned char>(text[i]) & (n == 1 ? 0x7F : n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (c >= 0x10000) {
            Put_Unit(out, 0xD800 + ((c - 0x10000) >> 10), big);
            Put_Unit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), big);
        } else {
            Put_Unit(out, c, big);
        }
        i += n;
    }
    return out;
}

namespace {

constexpr std::string_view Byte_Order_Mark = "\xEF\xBB\xBF";

// The pieces of a text between '\n', the last after the final one.
std::vector<std::string_view> Pieces(std::string_view text) {
    // A text with n line ends gives n + 1 pieces, and an empty text one empty piece. The views
    // point into the text, which must outlive them.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) break;
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    out.push_back(text.substr(start));
    return out;
}

// The pairs (i, j) with a[i] == b[j] of a longest common subsequence, in
// order, by Myers' O(ND) method; empty and false when it needs more than
// max_d insertions and deletions.
bool Common_Lines(std::span<const std::string_view> a, std::span<const std::string_view> b, int max_d,
                  std::vector<std::pair<std::size_t, std::size_t>>& matches) {
    matches.clear();
    const int n = int(a.size()), m = int(b.size());
    const int dmax = std::min(n + m, max_d);
    const int off = dmax + 1;
    // v[off + k] is the furthest x reached on the diagonal k = x - y with the edits so far. Round
    // d reads diagonals from -d - 1 to d + 1, hence 2 * dmax + 3 entries, with off making the
    // index non-negative.
    std::vector<int> v(std::size_t(2 * dmax + 3), 0);
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= dmax && found < 0; ++d) {
        for (int k = -d; k <= d; k += 2) {
            // Each round adds one edit: down takes a line of b alone (x stays), right skips a line
            // of a (x + 1). The neighbour that got further is chosen, and equal lines are then
            // followed for free.
            int x = (k == -d || (k != d && v[std::size_t(off + k - 1)] < v[std::size_t(off + k + 1)]))
                        ? v[std::size_t(off + k + 1)]
                        : v[std::size_t(off + k - 1)] + 1;
            int y = x - k;
            while (x < n && y < m && a[std::size_t(x)] == b[std::size_t(y)]) ++x, ++y;
            v[std::size_t(off + k)] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        // A round writes only diagonals of its own parity and reads the other ones, so the copy
        // kept from round d - 1 holds just what round d read. The way back needs these copies.
        trace.push_back(v);
    }
    if (found < 0) return false;
    int x = n, y = m;
    // Goes back from the end (n, m), making the same choice as the forward pass in each round.
    // (sx, sy) is the point right after the edit, so the steps from there to (x, y) are equal
    // lines. They are found last to first, hence the reversal at the end.
    for (int d = found; d > 0; --d) {
        const std::vector<int>& pv = trace[std::size_t(d - 1)];
        const int k = x - y;
        const bool down = k == -d || (k != d && pv[std::size_t(off + k - 1)] < pv[std::size_t(off + k + 1)]);
        const int pk = down ? k + 1 : k - 1;
        const int px = pv[std::size_t(off + pk)], py = px - pk;
        const int sx = down ? px : px + 1, sy = sx - k;
        while (x > sx && y > sy) matches.emplace_back(std::size_t(--x), std::size_t(--y));
        x = px, y = py;
    }
    while (x > 0 && y > 0) matches.emplace_back(std::size_t(--x), std::size_t(--y));
    std::reverse(matches.begin(), matches.end());
    return true;
}

// Beyond this many changed lines between the first and the last change the
// lines are paired by place instead (the equal ones still kept as they were).
constexpr int Max_Changes = 500;

}  // namespace

// Fills lines and ends in step: ends[k] closes lines[k], and the last end is empty. The mark
// followed by all lines and their ends gives back the bytes, while utf8 has no mark and a single
// '\n' between lines.
Editor_Text Text_For_Editor(std::string_view bytes) {
    Editor_Text t;
    // UTF-16 by its byte-order mark (an even count of bytes after it): its
    // lines split at the code units of CR and LF.
    if ((bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) && bytes.size() % 2 == 0) {
        const bool big = bytes[0] == '\xFE';
        t.utf16 = big ? 2 : 1;
        t.bom = std::string(bytes.substr(0, 2));
        bytes.remove_prefix(2);
        std::size_t start = 0;
        // Steps by whole units, so a byte 0A that is half of another character, as in U+010A, does
        // not split a line.
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            const unsigned u = Unit_At(bytes, i, big);
            if (u != '\n' && u != '\r') continue;
            // CR and LF together are one end of four bytes; the step below skips the LF, which
            // would otherwise add an empty line.
            const std::size_t len = u == '\r' && i + 3 < bytes.size() && Unit_At(bytes, i + 2, big) == '\n' ? 4 : 2;
            t.lines.emplace_back(bytes.substr(start, i - start));
            t.ends.emplace_back(bytes.substr(i, len));
            start = i + len;
            i += len - 2;
        }
        t.lines.emplace_back(bytes.substr(start));
        t.ends.emplace_back();
        for (std::size_t k = 0; k < t.lines.size(); ++k) {
            if (k > 0) t.utf8.push_back('\n');
            t.utf8 += Utf16_To_Utf8(t.lines[k], big);
        }
        return t;
    }
    if (bytes.starts_with(Byte_Order_Mark)) {
        t.bom = std::string(Byte_Order_Mark);
        bytes.remove_prefix(Byte_Order_Mark.size());
    }
    // Judged on the whole text after the mark, so all lines share one encoding: a single malformed
    // byte makes the file Latin-1.
    t.latin1 = !Is_Utf8(bytes);
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = bytes.find_first_of("\r\n", start);
        if (at == std::string_view::npos) break;
        // "a", CR LF, "b", CR, "c" gives three lines, with the ends CR LF, CR and none.
        const std::size_t len = bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
        t.lines.emplace_back(bytes.substr(start, at - start));
        t.ends.emplace_back(bytes.substr(at, len));
        start = at + len;
    }
    t.lines.emplace_back(bytes.substr(start));
    t.ends.emplace_back();
    t.utf8.reserve(bytes.size() + (t.latin1 ? bytes.size() / 8 : 0));
    for (std::size_t k = 0; k < t.lines.size(); ++k) {
        if (k > 0) t.utf8.push_back('\n');
        t.utf8 += t.latin1 ? Latin1_To_Utf8(t.lines[k]) : t.lines[k];
    }
    return t;
}

std::string Bytes_For_File(std::string_view edited, std::string_view shown, const Editor_Text& form,
                           std::string_view original) {
    if (edited == shown) return std::string(original);
    const std::vector<std::string_view> e = Pieces(edited), o = Pieces(form.utf8);
    auto encoded = [&](std::string_view s) {
        return form.utf16 ? Utf8_To_Utf16(s, form.utf16 == 2) : form.latin1 ? Utf8_To_Latin1(s) : std::string(s);
    };
    // New lines with no neighbour to follow take the file's first line end, or '\n' in the file's
    // encoding when it has none.
    std::string first_end = encoded("\n");
    for (const std::string& end : form.ends)
        if (!end.empty()) {
            first_end = end;
            break;
        }
    // Each edited line: the file's line it is (matched) or the one whose
    // place it takes (for its end), -1 for none.
    std::vector<long> same(e.size(), -1), place(e.size(), -1);
    // Pairs lines by index, which needs one piece for each stored line. Otherwise nothing is
    // matched and every line is encoded anew.
    if (o.size() == form.lines.size()) {
        // The equal lines at both ends are paired first, so the diff and its limit see only the
        // part between the first and the last change. The tail stops where the head ended, so no
        // line is paired twice.
        std::size_t head = 0, tail = 0;
        while (head < e.size() && head < o.size() && e[head] == o[head]) same[head] = long(head), ++head;
        while (tail < e.size() - head && tail < o.size() - head && e[e.size() - 1 - tail] == o[o.size() - 1 - tail]) {
            same[e.size() - 1 - tail] = long(o.size() - 1 - tail);
            ++tail;
        }
        const std::span<const std::string_view> em(e.data() + head, e.size() - head - tail),
            om(o.data() + head, o.size() - head - tail);
        std::vector<std::pair<std::size_t, std::size_t>> matches;
        if (!Common_Lines(om, em, Max_Changes, matches)) {
            matches.clear();
            for (std::size_t k = 0; k < std::min(em.size(), om.size()); ++k)
                if (em[k] == om[k]) matches.emplace_back(k, k);
        }
        // Between two matches the edited lines take the places of the file's in order.
        std::size_t oi = 0, ei = 0;
        // A closing pair just past both ends lets the loop handle the lines after the last match;
        // it sets no entry of same. With no match, two file lines replaced by three give the first
        // two a place and leave the third at -1.
        matches.emplace_back(om.size(), em.size());
        for (const auto& [mo, me] : matches) {
            for (std::size_t k = 0; ei + k < me; ++k)
                if (oi + k < mo) place[head + ei + k] = long(head + oi + k);
            if (me < em.size()) same[head + me] = long(head + mo);
            oi = mo + 1, ei = me + 1;
        }
    }
    std::string out = form.bom;
    out.reserve(edited.size() + edited.size() / 16 + form.bom.size());
    std::string end_before = first_end;
    for (std::size_t i = 0; i < e.size(); ++i) {
        std::string_view end;
        // The stored bytes are copied, not encoded again, so what decoding had to replace, such as
        // a lone surrogate, survives in an untouched line.
        if (same[i] >= 0) {
            out += form.lines[std::size_t(same[i])];
            end = form.ends[std::size_t(same[i])];
        } else {
            out += encoded(e[i]);
            if (place[i] >= 0) end = form.ends[std::size_t(place[i])];
        }
        // The last edited line gets no end; a final line end in the text shows up as an empty last
        // piece.
        if (i + 1 == e.size()) break;
        // An inserted line, or the file's former last line, has no end of its own and takes that
        // of the line before: adding "c" after "a", CR LF, "b" puts CR LF after "b" too.
        if (end.empty()) end = end_before;
        out += end;
        // end may be a view of end_before itself, so a new string is built before the old one is
        // replaced.
        end_before = std::string(end);
    }
    return out;
}

}  // namespace LTCX_Latin1
