/*
 * Reads the profile points from a stream line by line and stops at the first thing that does not
 * fit. The line step and the failure step share one text buffer and one result, so a failure
 * carries the count of lines read so far and the stripped text then in the buffer. Each point is
 * built apart and joins the caller's list only when its last contribution is read.
 */
#include "formats/spr_file.hpp"

#include <algorithm>
#include <cmath>

#include "math/data_lines.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"

namespace LTCX_Structure_Files {

namespace {

// A whole number read as a real of the point line.
bool Whole(float v, int& n) {
    // Written as a negated test so that NaN fails it too. The bound lies below the largest int,
    // 2147483647, so the cast cannot overflow: 12.0 gives 12, 12.5 is refused.
    if (!(std::fabs(v) < 2.0e9f) || v != std::nearbyint(v)) return false;
    n = int(v);
    return true;
}

}  // namespace

Spr_Read_Result Read_Spr_Points(std::istream& in, const std::function<int(int npoi, int neff)>& cut,
                                std::vector<Spr_Point_Data>& points) {
    Spr_Read_Result r;
    std::string line;
    auto next = [&] {
        if (!LTCX_Lines::Get_Line(in, line)) return false;
        // Counted only once a line is there, so an error at the end of the file has the number of
        // the last line read.
        ++r.line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    auto fail = [&](Spr_Error e) {
        r.error = e;
        r.text = std::string(LTCX_Text::Stripped(line));
        return r;
    };
    line.clear();
    if (!next()) return fail(Spr_Error::Ends_Title);
    if (!next()) return fail(Spr_Error::Ends_Counts);
    if (!LTCX_Lines::Text_List(line).Read(r.npoi, r.neff)) return fail(Spr_Error::Bad_Counts);
    if (!next() || !next()) return fail(Spr_Error::Ends_Headers);
    const int limit = cut(r.npoi, r.neff);
    for (int k = 1; k <= r.npoi; ++k) {
        r.point = k;
        if (!next()) return fail(Spr_Error::Ends_Point);
        float v[9] = {};
        Spr_Point_Data p;
        LTCX_Lines::Text_List list(line);
        if (!list.Read(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]) || !Whole(v[2], p.nref1) ||
            !Whole(v[3], p.nref2))
            return fail(Spr_Error::Bad_Point);
        // A reflection beyond those searched ends the table here.
        if (p.nref2 > limit) break;
        // An empty range is allowed: 5 to 4 gives n = 0 and no contribution lines follow. A range
        // of 3 to 12 gives n = 10, read as a line of eight and a line of two.
        const int n = p.nref2 - p.nref1 + 1;
        if (p.nref1 < 1 || n < 0) {
            r.nref1 = p.nref1, r.nref2 = p.nref2;
            return fail(Spr_Error::Bad_Range);
        }
        p.yobs = v[4], p.sigma2 = v[5], p.ycal = v[6], p.backg = v[7], p.x = v[8];
        p.contribution.assign(std::size_t(n), 0.0f);
        for (int done = 0; done < n; done += 8) {
            if (!next()) return fail(Spr_Error::Ends_Contributions);
            for (int j = done; j < std::min(done + 8, n); ++j) {
                // Column 25 is index 24, so the tenth value (j = 9, done = 8) starts at 36 of the
                // second line. The size test below matters, since substr throws when it starts
                // past the end of a short line.
                const std::size_t col = 24 + std::size_t(j - done) * 12;
                const std::string_view field =
                    col < line.size() ? std::string_view(line).substr(col, 12) : std::string_view{};
                double c = 0.0;
                if (!LTCX_Format::Read_Real_Field(field, 4, c) || !LTCX_Narrow::Narrow(c, p.contribution[std::size_t(j)]))
                    return fail(Spr_Error::Bad_Contributions);
            }
        }
        points.push_back(std::move(p));
    }
    r.point = 0;
    return r;
}

}  // namespace LTCX_Structure_Files
