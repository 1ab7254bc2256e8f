// The output groups of a run and the names of their files.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "messages_console/messages_console.hpp"
#include "numfetch/numfetch.hpp"

namespace Numfetch {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// Sorts the numors of a run into output groups and builds the file name of each group.
// Build_Groups writes a group number for each numor into Group_Index, and Group_File_Name searches
// that index for the first numor of a group, so the groups must be built before names are asked
// for. Numors and groups are counted from 1, with 1 subtracted at each vector access.
float Sample_Temperature(const Numfetch_State& st, int i) {
    const auto k = std::size_t(i - 1);
    return st.Options.Powder ? st.Powder_Numors[k].Conditions[2] : st.SXTAL_Numors[k].Conditions[2];
}

int Numor_Number(const Numfetch_State& st, int i) {
    const auto k = std::size_t(i - 1);
    return st.Options.Powder ? st.Powder_Numors[k].Numor : st.SXTAL_Numors[k].Numor;
}

void Log(Numfetch_State& st, const std::string& line) {
    // Without an open log the line is dropped, so callers need no test of their own.
    if (st.Log) st.Log->Stream() << line << '\n';
}

}  // namespace

void Build_Groups(Numfetch_State& st, int /*lowest*/) {
    const auto& o = st.Options;
    const int n = st.Numors_Read;
    auto& gi = st.Group_Index;
    if (!o.Add_Mode) {
        for (int i = 1; i <= n; ++i) gi[std::size_t(i - 1)] = i;
        st.Num_Groups = n;
    } else if (o.Numors_Per_File > 0) {
        const int per = o.Numors_Per_File;
        // With 3 numors per file, numors 1 to 3 get group 1 and numors 4 to 6 get group 2.
        for (int i = 1; i <= n; ++i) gi[std::size_t(i - 1)] = 1 + (i - 1) / per;
        st.Num_Groups = n / per;
        Log(st, " => Number of files to be created by adding: " + Fmt_I(per, 6) + " numors at a time:" +
                    Fmt_I(st.Num_Groups, 6));
    } else if (o.Temp_Range <= 0) {
        std::fill(gi.begin(), gi.end(), 1);
        st.Num_Groups = 1;
        Log(st, " => All Numors have been added in a single file");
    } else {
        const float dt = o.Temp_Range;
        Log(st, "");
        Log(st, " => Adding numors by dT range: " + Fmt_F(dt, 8, 4) + " K");
        Log(st, "");
        float lo = 0, hi = 0;
        for (int i = 1; i <= n; ++i) {
            const float t = Sample_Temperature(st, i);
            lo = i == 1 ? t : std::min(lo, t);
            hi = i == 1 ? t : std::max(hi, t);
        }
        // Extends the upper end so that the loop below also reaches the highest temperature.
        hi += 2 * dt;
        int k = 1;
        // Intervals are centred on c, reach dt to either side and advance by 2 dt. For 10, 10.3
        // and 12 K with dt = 0.5, hi is 13: centre 10 takes the first two, 11 takes none, 12 takes
        // the third, and 13 ends the loop.
        for (float c = lo; n > 0 && c + dt < hi; c += 2 * dt) {
            bool any = false;
            for (int i = 1; i <= n; ++i) {
                const float t = Sample_Temperature(st, i);
                if (std::fabs(t - c) < dt) {
                    gi[std::size_t(i - 1)] = k;
                    st.Numor_Temperature[std::size_t(i - 1)] = t;
                    any = true;
                }
            }
            // An empty interval uses up no number, so the groups stay consecutive: the example
            // above gives groups 1 and 2.
            if (any) ++k;
        }
        st.Num_Groups = k - 1;
        // Each line names the numor whose group it shows.
        for (int i = 1; i <= n; ++i)
            Log(st, "      Numor: " + Numor_Text(Numor_Number(st, i)) + "  Interval: " +
                        Fmt_I(gi[std::size_t(i - 1)], 5) + " Temperature(K): " +
                        Fmt_F(st.Numor_Temperature[std::size_t(i - 1)], 8, 3));
        // The distance test is strict, so a temperature exactly dt from its nearest centres joins
        // no interval and its index stays 0. The full list is shown before the run is given up.
        if (std::find(gi.begin(), gi.end(), 0) != gi.end()) {
            LTCX_Messages_Console::Print_Error("Some Numors weren't selected to be added in a particular range");
            Log(st, "");
            Log(st, " => WARNING! Some Numors weren't selected to be added in a particular range (check the "
                    "following list!)");
            for (int i = 1; i <= n; ++i) {
                const std::string line = "    Numor: " + Numor_Text(Numor_Number(st, i)) + "  Interval: " +
                                         Fmt_I(gi[std::size_t(i - 1)], 5);
                st.Out() << line << '\n';
                Log(st, line);
            }
            Pause_And_Stop(st, 1);
        }
    }
}

// Changes the state: a name with a temperature is remembered in Previous_Name and compared at the
// next call.
std::string Group_File_Name(Numfetch_State& st, int g) {
    const auto& o = st.Options;
    const std::string code(LTCX_Text::Trimmed(o.Code_Name));
    int first = 0;
    for (int i = 1; i <= st.Numors_Read && first == 0; ++i)
        if (st.Group_Index[std::size_t(i - 1)] == g) first = i;
    std::string name;
    if (first > 0) {
        if (o.Label_Temp) {
            name = code + "_" + Numor_Text(Numor_Number(st, first)) + "_" +
                   Fmt_F(Sample_Temperature(st, first), 6, 1) + "K";
            // The last dot is the decimal point of the temperature, so 1.5 K becomes "1p5K" and
            // cannot be mistaken for a file extension. Blanks from the fixed-width number are
            // removed next.
            if (const auto dot = name.rfind('.'); dot != std::string::npos) name[dot] = 'p';
            std::erase(name, ' ');
            if (name == st.Previous_Name) name += "p";
            st.Previous_Name = name;
        } else if (!o.Add_Mode) {
            name = code + "_" + Numor_Text(Numor_Number(st, first));
        } else {
            name = code + "_" + Fmt_I(g, 4, 4);
        }
    }
    if (o.Detector > 0) name += "_Det_" + Fmt_I(o.Detector, 3, 3);
    // Without a given format the name ends in .xys, whatever Out_Format holds. A given format
    // other than 0, 1 or 2 adds no extension.
    if (!o.Format_Given || o.Out_Format == 1) name += ".xys";
    else if (o.Out_Format == 0 || o.Out_Format == 2) name += ".dat";
    return name;
}

}  // namespace Numfetch
