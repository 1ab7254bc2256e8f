// The electron-diffraction plane file: the settings of the cell
// determination and the block of reciprocal planes.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <ostream>

#include "math/data_lines.hpp"
#include "math/degrees.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "orvane/visualiser.hpp"
#include "math/line_ends.hpp"
#include "math/ascii.hpp"

namespace Orvane {

namespace {

// Fills v.ed and two tolerances of v.crystal from a text stream. Read_ED_Plane_File is in one of
// two states: outside the block a line is a keyword whose value Setting reads, inside it a line is
// a plane that Read_Plane_Numbers splits and whose centring letter selects a conversion. When
// reading ends, the moduli are scaled and only then passed to Order_Planes, so that it compares
// scaled values.
constexpr std::size_t Line_Length = 132;

std::string Left_Adjusted(std::string_view s) {
    std::string t(s);
    LTCX_Text::Adjust_Left(t);
    return std::string(LTCX_Text::Trimmed(t));
}

// One plane line: the numbers before "!", then the optional centring letter.
// Returns the count of numbers read (3 or 4) or 0 when the line is no plane.
int Read_Plane_Numbers(std::string_view text, std::array<float, 4>& x, char& letter) {
    LTCX_Lines::Text_List list(text);
    int n = 0;
    while (n < 4 && list.Next(x[n])) ++n;
    if (n < 3) return 0;
    letter = 'P';
    // A word after the numbers is the letter (first character); with three
    // numbers it is taken too, since "a b angle C" is the natural way of
    // writing a centred net.
    std::string_view rest = text;
    {
        // the words left after the numbers read
        std::size_t pos = 0;
        int words = 0;
        // Steps over as many words as numbers were read: for "3 4 90 C" n is 3 and " C" remains.
        // When nothing follows, the rest is empty and the letter stays P.
        while (pos < rest.size() && words < n) {
            while (pos < rest.size() && LTCX_Lines::Is_List_Separator(rest[pos])) ++pos;
            while (pos < rest.size() && !LTCX_Lines::Is_List_Separator(rest[pos])) ++pos;
            ++words;
        }
        rest = rest.substr(pos);
    }
    const std::string word = Left_Adjusted(rest);
    if (!word.empty() && LTCX_Ascii::Is_Letter(word[0])) letter = word[0];
    return n;
}

// The line must begin with the keyword, whose length is cut off the front to reach the value. A
// value that can't be read is reported and replaced by the fallback, and reading goes on.
template <class T>
void Setting(Visualiser& v, std::string_view line, std::string_view keyword, T& value, T fallback) {
    LTCX_Lines::Text_List list(line.substr(keyword.size()));
    if (!list.Next(value)) {
        *v.console << " => Error reading " << keyword << ", line-> " << LTCX_Text::Trimmed(line) << '\n';
        value = fallback;
    }
}

// Sorts by U1_Module, then by U2_Module only within the leading run of nearly equal U1_Module;
// later ties keep their file order. For (U1, U2) of (5,4), (3,6), (3,5) the first sort gives 1, 2,
// 0, the run is 2 long, and the second sort gives 2, 1, 0.
void Order_Planes(ED_Plane_Data& ed) {
    const int n = ed.Num_Planes;
    if (n <= 1) return;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return ed.Planes[a].U1_Module < ed.Planes[b].U1_Module; });
    int run = 1;
    while (run < n &&
           std::abs(ed.Planes[order[run]].U1_Module - ed.Planes[order[run - 1]].U1_Module) < 0.00001f)
        ++run;
    std::stable_sort(order.begin(), order.begin() + run,
                     [&](int a, int b) { return ed.Planes[a].U2_Module < ed.Planes[b].U2_Module; });
    // Writing in place without copies would overwrite entries that a later k still reads. Labels
    // follow the same order to stay with their planes.
    std::array<ED_Plane, Max_Planes> planes = ed.Planes;
    std::array<std::string, Max_Planes> labels = ed.Plane_Labels;
    for (int k = 0; k < n; ++k) {
        ed.Planes[k] = planes[order[k]];
        ed.Plane_Labels[k] = labels[order[k]];
    }
}

}  // namespace

void Read_ED_Plane_File(Visualiser& v, std::istream& in) {
    ED_Plane_Data& ed = v.ed;
    std::string raw;
    bool in_block = false;
    // Ten below zero, so that a first plane without a fourth number gets the angle 0 and the next
    // one 10; after a given 35 the next gets 45.
    float running_ref = -10.0f;
    while (LTCX_Lines::Get_Line(in, raw)) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (raw.size() > Line_Length) raw.resize(Line_Length);
        if (in_block) {
            const int n = ed.Num_Planes + 1;
            std::string_view numbers = raw;
            std::string label;
            const std::size_t bang = raw.find('!');
            if (bang != std::string::npos) {
                label = Left_Adjusted(std::string_view(raw).substr(bang + 1));
                numbers = std::string_view(raw).substr(0, bang);
            } else {
                char buf[48];
                std::snprintf(buf, sizeof buf, " Input plane number: %3d", n);
                label = buf;
            }
            std::array<float, 4> x{};
            char letter = 'P';
            const int count = Read_Plane_Numbers(numbers, x, letter);
            if (count == 0) {  // not a plane: the block ends here, the line is used up
                in_block = false;  // an end_reciprocal_bases line here ends only the block
                continue;
            }
            const float ref = count == 4 ? x[3] : running_ref + 10.0f;
            ED_Plane& p = ed.Planes[n - 1];
            switch (letter) {
                case 'P':
                case 'p':
                    p.U1_Module = x[0], p.U2_Module = x[1], p.U1_U2_Angle = x[2];
                    letter = 'P';
                    break;
                case 'C':
                case 'c':
                    // Sides 3 and 4 give the moduli 6 and 5 and an angle of 53.13 degrees; the
                    // third number of the line is not used here.
                    p.U1_Module = 2 * x[0];
                    p.U2_Module = std::sqrt(x[0] * x[0] + x[1] * x[1]);
                    p.U1_U2_Angle = LTCX_Math_General::Atan2d(x[1], x[0]);
                    letter = 'P';
                    break;
                case 'L':
                case 'l':
                    p.U1_Module = 2 * x[0], p.U2_Module = x[1], p.U1_U2_Angle = x[2];
                    letter = 'P';
                    break;
                default:  // an unknown centring keeps the moduli the slot held
                    break;
            }
            p.Ref_Angle = ref;
            running_ref = ref;
            p.Cent_Type = letter;
            ed.Plane_Labels[n - 1] = label;
            ed.Num_Planes = n;
            // Leaving the block at the last slot keeps a further plane line from being stored past
            // the end of the array.
            if (n == Max_Planes) in_block = false;
            continue;
        }
        const std::string line = Left_Adjusted(LTCX_String_Utilities::L_Case(raw));
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        // Without a blank, find gives npos and the whole line is the keyword.
        const std::string keyword = line.substr(0, line.find(' '));
        if (keyword == "max_unindexed")
            Setting(v, line, keyword, ed.Max_Unindexed, 0);
        else if (keyword == "camera_constant")
            Setting(v, line, keyword, ed.Camera_Constant, 1.0f);
        else if (keyword == "angular_tolerance")
            Setting(v, line, keyword, v.crystal.Ang_Tol, 3.0f);
        else if (keyword == "reciprocal_length_tolerance")
            Setting(v, line, keyword, v.crystal.Rec_Tol, 0.002f);
        else if (keyword == "reciprocal_bases") {
            in_block = true;
            // A further block in the same file replaces the planes read before.
            ed.Num_Planes = 0;
            running_ref = -10.0f;
        } else if (keyword == "end_reciprocal_bases")
            break;
    }
    // Scaling waits until reading ends, so a camera constant read after the planes still applies
    // to them.
    for (int k = 0; k < ed.Num_Planes; ++k) {
        ed.Planes[k].U1_Module *= ed.Camera_Constant;
        ed.Planes[k].U2_Module *= ed.Camera_Constant;
    }
    Order_Planes(ed);
    for (int k = 0; k < ed.Num_Planes; ++k) ed.Planes[k].Selected = true;
}

}  // namespace Orvane
