// The STACKING section: recursive stacking over a finite or infinite
// crystal, or an explicit sequence (given, random, or random around a fixed
// alternating stretch).
#include <ostream>

#include "strativ/list_input.hpp"
#include "strativ/section_lines.hpp"

namespace Strativ {

using Detail::Contains;
using Detail::Left;
using Detail::Starts_With;
using Detail::Upper;

namespace {

// The next line, upper case; a blank or comment line is passed over once.
bool Next_Stacking_Line(Detail::Section_Reader& r, std::string& line) {
    // One line at most is skipped, so after two comment lines in a row the second is returned as
    // if it were data. The caller's tests on the text then decide what becomes of it.
    if (!r.Next_Raw(line)) return false;
    line = Upper(line);
    if (line.empty() || line[0] == '!' || line[0] == '{') {
        if (!r.Next_Raw(line)) return false;
        line = Upper(line);
    }
    return true;
}

// The line reads as a word and a count, such as "RANDOM 500". The result of Read_List is not
// needed: the caller sets l_cnt to 0 beforehand, so a count left out shows as 0.
bool Random_Layer_Count(Detail::Section_Reader& r, const std::string& line, float& l_cnt) {
    std::string word;
    Read_List(line, word, l_cnt);
    if (l_cnt == 0.0f) return r.Fail("ERROR :  Number of layers is missing");
    // Written as a negated range so that a NaN, which fails every comparison, is refused as well.
    if (!(l_cnt >= 1.0f && l_cnt <= float(Max_Sequence)))
        return r.Fail("ERROR: the number of layers of an explicit sequence must be between 1 and " +
                      std::to_string(Max_Sequence));
    return true;
}

}  // namespace

// Reads how the layers are stacked. RECURSIVE takes either INFINITE or a number of layers with its
// refinement code; EXPLICIT takes a given sequence, a random one, or a random one with a fixed
// alternating stretch. The layer count goes to in.l_cnt, and where it is a finite parameter also
// to global slot 16. Given layers are checked against in.n_layers, so the number of layer types
// must be known before this runs.
bool READ_STACKING(Strativ_Job& job) {
    STACK_INPUT& in = job.input;
    auto& g = job.tables.global_par_value;
    auto& c = job.tables.global_par_code;
    in.explicit_random = in.explicit_semirandom = in.explicit_specific = false;
    bool recursive = false, explicit_ = false;
    Detail::Section_Reader r(job, S_Stacking);
    Detail::Keyword_Line kl;
    while (r.Next_Keyword(kl)) {
        if (kl.keyword == "RECURSIVE") {
            in.recursive = true;
            std::string line;
            if (!Next_Stacking_Line(r, line)) return r.Fail("ERROR: layer stacking parameters missing!");
            // INFINITE ends the instruction: no count is read and no code line is expected after
            // it.
            if (Starts_With(line, "INFINITE")) {
                in.infinite_stack = true;
            } else {
                if (!Read_List(line, in.l_cnt))
                    return r.Fail("ERROR reading the number of layers in the crystal");
                if (!(in.l_cnt >= 1.0f))
                    return r.Fail("ERROR: the number of layers in the crystal must be at least 1");
                g[16] = in.l_cnt;
                // A count from Finite_Layer_Limit upward is treated as an infinite crystal, but
                // its code line is still read, so the line must be there in both cases.
                in.infinite_stack = in.l_cnt >= float(Finite_Layer_Limit);
                if (!r.Code_Line({&c[16]},
                                 "ERROR reading the refinement codes of the number of layers in the crystal"))
                    return false;
            }
            recursive = true;
        } else if (kl.keyword == "EXPLICIT") {
            in.explicit_ = true;
            // The zero serves twice: as the starting position of a given sequence and as the sign
            // of a missing count in the random forms.
            in.l_cnt = 0.0f;
            std::string line;
            if (!Next_Stacking_Line(r, line)) return r.Fail("ERROR reading explicit layer sequence");
            // SEMIRANDOM contains the word RANDOM, so it has to be tested before RANDOM or it
            // would be taken for the plain random form.
            if (Contains(line, "SPECIFIC")) {
                in.explicit_specific = true;
                in.infinite_stack = false;
                // Where the sequence ought to begin, for the message of none.
                int first_text_line = 0;
                // Kept as the place to report an empty sequence when no text line follows at all.
                const int specific_line = r.Line();
                std::string raw;
                // Takes every remaining line the reader gives, so a sequence may run over many
                // lines and no further keyword is looked for among them.
                while (r.Next_Raw(raw)) {
                    if (first_text_line == 0 && !raw.empty() && raw[0] != '!') first_text_line = r.Line();
                    List_Input list(raw);
                    // Each line continues where the last one stopped: after "1 2 1" the count is
                    // 3, and "2 2" on the next line fills positions 4 and 5.
                    int pos = int(in.l_cnt);
                    const int before = pos;
                    for (int layer = 0; list.Get_Written(layer);) {
                        // Tested before the store, so a sequence of exactly Max_Sequence layers is
                        // accepted and one more is refused.
                        if (pos >= Max_Sequence)
                            return r.Fail("ERROR: an explicit sequence holds at most " +
                                          std::to_string(Max_Sequence) + " layers");
                        if (layer < 1 || layer > in.n_layers)
                            return r.Fail("ERROR: " + std::to_string(layer) +
                                          " in the explicit sequence is not a layer type");
                        in.layer_seq[std::size_t(pos++)] = layer;
                    }
                    // A line that starts with no number (a text) adds nothing,
                    // and a comment may follow the layers; a word among them
                    // that is no layer, or a number first that is none (1e39,
                    // 1x), would drop the rest of the line unseen.
                    if (const std::string& bad = list.Refused_Word();
                        !bad.empty() && bad[0] != '!' &&
                        (pos > before || std::string_view("0123456789+-.").find(bad[0]) != std::string_view::npos))
                        return r.Fail("ERROR: " + bad + " in the explicit sequence is not a layer type");
                    in.l_cnt = float(pos);
                }
                // A stack of no layers has no pattern (and no end to its integration).
                if (in.l_cnt < 1.0f)
                    return r.Fail_At(first_text_line > 0 ? first_text_line : specific_line,
                                     "ERROR: the explicit sequence holds no layer");
            } else if (Contains(line, "SEMIRANDOM")) {
                in.explicit_semirandom = true;
                if (!Random_Layer_Count(r, line, in.l_cnt)) return false;
                // The count of a random sequence is fixed, so any code held in slot 16 is cleared.
                c[16] = 0.0f;
                in.infinite_stack = false;
                in.n_seq_lines = 0;
                g[16] = in.l_cnt;
                job.model.random_stacking = true;
                std::string seq;
                // The SEQ line is optional. The end of the input, a blank line or a comment here
                // means no fixed stretch, while any other text must begin with SEQ.
                if (r.Next_Raw(seq)) {
                    seq = Upper(seq);
                    if (!(seq.empty() || seq[0] == '!' || seq[0] == '{')) {
                        if (!Starts_With(seq, "SEQ"))
                            return r.Fail_Screen(" => ERROR : Layer explicit sequences missing");
                        std::string word;
                        int first = 0, last = 0, la = 0, lb = 0;
                        if (!Read_List(seq, word, first, last, la, lb))
                            return r.Fail("ERROR reading the SEQ line of a semirandom sequence");
                        in.seq_first = first, in.seq_last = last, in.seq_layer_a = la, in.seq_layer_b = lb;
                        ++in.n_seq_lines;
                        // SEQ 0 0 0 0 fixes nothing (a written file without a SEQ line).
                        if (first != 0 || last != 0 || la != 0 || lb != 0) {
                            // These limits keep the loop below within layer_seq, whose positions
                            // are counted from 1 on the line and from 0 in the array.
                            if (first < 1 || last < first || last > Max_Sequence)
                                return r.Fail("ERROR: the SEQ positions must satisfy 1 <= first <= last <= " +
                                              std::to_string(Max_Sequence));
                            if (la < 1 || la > in.n_layers || lb < 1 || lb > in.n_layers)
                                return r.Fail("ERROR: the SEQ layers must be layer types");
                            // The stretch starts with la and alternates. "SEQ 3 6 1 2" puts layer
                            // 1 at positions 3 and 5 and layer 2 at 4 and 6, which are the array
                            // entries 2 to 5.
                            for (int p = first; p <= last; ++p)
                                in.layer_seq[std::size_t(p - 1)] = (p - first) % 2 == 0 ? la : lb;
                        }
                    }
                }
            } else if (Contains(line, "RANDOM")) {
                in.explicit_random = true;
                if (!Random_Layer_Count(r, line, in.l_cnt)) return false;
                in.infinite_stack = false;
                // No sequence is made here; this branch passes on the length and the request for
                // random stacking.
                job.model.random_stacking = true;
                g[16] = in.l_cnt;
                c[16] = 0.0f;
            } else {
                return r.Fail("ERROR reading explicit layer sequence");
            }
            explicit_ = true;
        } else {
            return r.Unknown(kl);
        }
    }
    // Either instruction is enough, and a failed one has already returned above.
    if (!recursive && !explicit_) return r.Fail("ERROR: layer stacking parameters missing!");
    return true;
}

}  // namespace Strativ
