#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "landscapes.hpp"
#include "run_fixture.hpp"

using namespace Valdris_Test;

namespace {

const double Pi = M_PI;

// Channel along c at x = y = 0.25 with a barrier of 0.305 eV at z = 0.5,
// and one along a at y = z = 0.75 with 0.805 eV at x = 0.5; 1 eV higher
// 0.1 cell away from either line.
double Two_Channels(double x, double y, double z) {
    auto sq = [](double v) { return v * v; };
    const double ea = (sq(x - 0.25) + sq(y - 0.25)) / 0.01 + 0.305 * sq(std::sin(Pi * z));
    const double eb = (sq(y - 0.75) + sq(z - 0.75)) / 0.01 + 0.805 * sq(std::sin(Pi * x));
    return std::min(ea, eb) - 1.2;
}

// Lowest along the whole line x = y = 0: once the reference energy lies
// above that line, the channel is open at level 0.
double Flat_Channel(double x, double y, double) {
    return 2.0 - std::cos(2.0 * Pi * x) - std::cos(2.0 * Pi * y);
}

struct Result {
    std::string listing, console, glb;
};

// emin_above: the Emin handed over lies this much above the map's minimum.
Result Energies(double (*f)(double, double, double), float e_max, float emin_shift = 0.0f, float emin_above = 0.0f) {
    Work_Dir w("percol_energies");
    Valdris::Valdris_State st;
    std::ostringstream console;
    st.Console = &console;
    const std::array<int, 3> n{24, 24, 24};
    st.Ins.Na = n[0], st.Ins.Nb = n[1], st.Ins.Nc = n[2];
    st.Ins.Percol_Energy = e_max;
    st.Ins.Test_Ion = "LI+1";
    st.Map.Energy = Landscape(n, f);
    for (float& v : st.Map.Energy) v += emin_shift;
    float emin = st.Map.Energy[0];
    for (float v : st.Map.Energy) emin = std::min(emin, v);
    st.Map.Emin = emin + emin_above;
    st.Cmd.List_Mode = true;
    st.File_Counter = 3;
    st.Input_File = "two.lcf";
    LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, st.Cell);
    st.Listing = std::make_unique<LTCX_Files::Output_File>("x.bvs");
    st.Glb = std::make_unique<LTCX_Files::Output_File>("x_glb.res");
    Valdris::CALC_PERCOLATION(st);
    st.Listing->Commit();
    st.Glb->Commit();
    // The map is left shifted by Emin.
    float low = st.Map.Energy[0];
    for (float v : st.Map.Energy) low = std::min(low, v);
    EXPECT_NEAR(low, -emin_above, 1e-6);
    return {Read_File("x.bvs"), console.str(), Read_File("x_glb.res")};
}

double Value_After(const std::string& text, const std::string& key, std::size_t from = 0) {
    const auto p = text.find(key, from);
    return p == std::string::npos ? std::nan("") : std::stod(text.substr(p + key.size(), 12));
}

}  // namespace

TEST(CalcPercolation, TwoChannelsRefinedToTheirBarriers) {
    const auto r = Energies(Two_Channels, 1.5f, 0.0f);
    SCOPED_TRACE(r.listing);
    EXPECT_NE(r.listing.find("    Percolation along b: No"), std::string::npos);
    const auto a = r.listing.find("    a-axis"), c = r.listing.find("    c-axis");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    EXPECT_EQ(r.listing.find("    b-axis"), std::string::npos);
    const std::string key = "        Percolation energy above Emin: ";
    const auto a2 = r.listing.find(key, r.listing.find(key, a) + 1), c2 = r.listing.find(key, r.listing.find(key, c) + 1);
    EXPECT_NEAR(Value_After(r.listing, key, a2), 0.805, 0.0101);
    EXPECT_NEAR(Value_After(r.listing, key, c2), 0.305, 0.0101);
    // The summary line: Emig(b) 0 and its percolation energy 0.
    EXPECT_NE(r.glb.find("   3 two.lcf" + std::string(18, ' ') + "LI+1 delta(eV):"), std::string::npos) << r.glb;
    EXPECT_NE(r.glb.find("   Emig(b):    0.000"), std::string::npos) << r.glb;
}

TEST(CalcPercolation, OpenAtTheMinimumIsFoundAndRefined) {
    const auto r = Energies(Flat_Channel, 1.0f, -3.0f, 0.05f);
    SCOPED_TRACE(r.listing);
    EXPECT_NE(r.listing.find("    Percolation along c: Yes, Percolation energy:   0.00 eV"), std::string::npos);
    EXPECT_NE(r.listing.find("    c-axis\n      Searching percolation between -0.50 and  0.01 eV"), std::string::npos);
    // Refined from there: the channel line lies 0.05 eV below the reference.
    const std::string key = "        Percolation energy above Emin: ";
    const auto second = r.listing.find(key, r.listing.find(key) + 1);
    EXPECT_NEAR(Value_After(r.listing, key, second), -0.045, 0.0051);
}
