// The ".Z" format of compress: LZW codes of 9 up to 9..16 bits, packed
// from the low bit, read in groups of eight codes; a widening of the codes
// or a table reset (code 256 in block mode) skips the rest of the group.
#include <vector>

#include "instruments/vintor_instrm_data.hpp"
#include "math/files.hpp"

namespace LTCX_Vintor_Instrm_Data {

namespace {
// Numor files are small; a stream that expands beyond this is refused.
constexpr std::size_t Max_Decoded_Bytes = std::size_t(1) << 28;
}  // namespace

bool Decode_Z(std::span<const unsigned char> in, std::string& out, std::string& why) {
    out.clear();
    if (in.size() < 3 || in[0] != 0x1f || in[1] != 0x9d) return why = "not a compressed (.Z) file", false;
    const int max_bits = in[2] & 0x1f;
    const bool block_mode = (in[2] & 0x80) != 0;
    if (max_bits < 9 || max_bits > 16) return why = "unsupported code width " + std::to_string(max_bits), false;
    const long long max_max_code = 1LL << max_bits;
    std::vector<unsigned short> prefix(std::size_t(max_max_code), 0);
    std::vector<unsigned char> suffix(std::size_t(max_max_code), 0);
    for (int i = 0; i < 256; ++i) suffix[std::size_t(i)] = (unsigned char)i;
    std::vector<unsigned char> stack;
    stack.reserve(std::size_t(max_max_code));

    const unsigned char* data = in.data() + 3;
    const long long total_bits = (long long)(in.size() - 3) * 8;
    long long pos = 0, group_start = 0;
    int n_bits = 9;
    long long max_code = (1LL << n_bits) - 1;
    long long free_ent = block_mode ? 257 : 256;
    long long old_code = -1;
    int fin_char = 0;
    auto align = [&]() {
        const long long g = (long long)n_bits * 8;
        pos = group_start + ((pos - group_start + g - 1) / g) * g;
        group_start = pos;
    };
    while (pos + n_bits <= total_bits) {
        if (free_ent > max_code) {
            align();
            ++n_bits;
            max_code = n_bits == max_bits ? max_max_code : (1LL << n_bits) - 1;
            continue;
        }
        long long code = 0;
        for (int b = 0; b < n_bits; ++b) {
            const long long bit = pos + b;
            code |= (long long)((data[bit >> 3] >> (bit & 7)) & 1) << b;
        }
        pos += n_bits;
        if (old_code == -1) {
            if (code >= 256) return why = "damaged data: first code " + std::to_string(code), false;
            old_code = code;
            fin_char = int(code);
            out.push_back(char(code));
            continue;
        }
        if (code == 256 && block_mode) {
            free_ent = 256;
            align();
            n_bits = 9;
            max_code = (1LL << n_bits) - 1;
            continue;
        }
        const long long in_code = code;
        stack.clear();
        if (code >= free_ent) {
            // The next code is defined only while the table has room for
            // it: a full table of 9-bit codes (whose codes then widen to 10
            // bits, as compress writes them) defines no code 512.
            if (code > free_ent || free_ent >= max_max_code)
                return why = "damaged data: code " + std::to_string(code) + " not yet defined", false;
            stack.push_back((unsigned char)fin_char);
            code = old_code;
        }
        while (code >= 256) {
            stack.push_back(suffix[std::size_t(code)]);
            code = prefix[std::size_t(code)];
        }
        fin_char = int(code);
        stack.push_back((unsigned char)fin_char);
        if (out.size() + stack.size() > Max_Decoded_Bytes) return why = "decoded data too large", false;
        out.append(stack.rbegin(), stack.rend());
        if (free_ent < max_max_code) {
            prefix[std::size_t(free_ent)] = (unsigned short)old_code;
            suffix[std::size_t(free_ent)] = (unsigned char)fin_char;
            ++free_ent;
        }
        old_code = in_code;
    }
    return true;
}

std::string Named_By_Compressed(std::string message, std::string_view copy, std::string_view compressed) {
    if (copy.empty() || copy == compressed) return message;
    const std::string shown = LTCX_Files::Whole_Path(compressed) + " (uncompressed)";
    for (std::size_t at = message.find(copy); at != std::string::npos; at = message.find(copy, at + shown.size()))
        message.replace(at, copy.size(), shown);
    return message;
}

}  // namespace LTCX_Vintor_Instrm_Data
