// The refinement program's profile file: counts of its head that claim more
// than the file holds end the reading at the file's last line, with no
// memory taken for the claim; a constant of its head that is no value of
// single precision is refused at its line.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "patterns/refinement_profile.hpp"

namespace {

using LTCX_Diffraction_Patterns::Prf_Profile;
using LTCX_Diffraction_Patterns::Read_Prf_Profile;

// A profile of three points and two reflections (Prf 3, tab-separated), its
// head's counts as given.
std::string Profile(const std::string& points, const std::string& reflections) {
    std::string t = " test profile\n  1" + points + "     1.54060     1.54440     0.00000     0.00000     0.00000    0\n" +
                    reflections + "     0     0\n 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
    for (const char* p : {"     10.0000\t   475.0\t   481.8\t -3135.3\t   387.0",
                          "     10.0500\t   485.0\t   481.7\t -3125.2\t   386.9",
                          "     10.1000\t   501.0\t   481.7\t -3109.2\t   386.8"})
        t += std::string(p) + "\n";
    for (const char* r : {"     10.0200\t        \t        \t        \t        \t       0\t(  1  0  0)\t  0  1",
                          "     10.0700\t        \t        \t        \t        \t       0\t(  1  1  0)\t  0  1"})
        t += std::string(r) + "\n";
    return t;
}

TEST(PrfProfile, HeadCountsBeyondTheFileEndAtItsLastLine) {
    std::string message;
    Prf_Profile prf;
    std::istringstream good(Profile("      3", "     2"));
    ASSERT_TRUE(Read_Prf_Profile(good, "p.prf", prf, message)) << message;
    ASSERT_EQ(prf.x.size(), 3u);
    ASSERT_EQ(prf.refl.size(), 2u);
    EXPECT_FLOAT_EQ(prf.x[2], 10.1f);
    EXPECT_EQ(prf.refl[1].k, 1);
    // Under an address-space limit of 1 GB, heads that claim 999,999,991
    // reflections (28 GB of records) or 9,999,999 points are refused at the
    // file's end, as any file that ends before its counts, or at the first
    // line that is no point (a reflection row: its intensity fields blank).
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {Profile("      3", "999999991"), "Error reading the reflections (p.prf, line 9)"},
        {Profile("9999999", "     2"), "Error reading the profile points (p.prf, line 8)"},
    };
    for (const Case& c : cases) {
        const auto limited = [&] {
            rlimit one_gb{};
            one_gb.rlim_cur = one_gb.rlim_max = rlim_t(1) << 30;
            if (::setrlimit(RLIMIT_AS, &one_gb) != 0) std::_Exit(3);
            std::istringstream in(c.text);
            Prf_Profile p;
            std::string m;
            const bool read = Read_Prf_Profile(in, "p.prf", p, m);
            std::_Exit(!read && m == c.message ? 0 : 4);
        };
#if !defined(__SANITIZE_ADDRESS__)
        GTEST_FLAG_SET(death_test_style, "threadsafe");  // a child of its own
        EXPECT_EXIT(limited(), ::testing::ExitedWithCode(0), "") << c.message;
#endif
        std::istringstream in(c.text);
        EXPECT_FALSE(Read_Prf_Profile(in, "p.prf", prf, message));
        EXPECT_EQ(message, c.message);
    }
}

}  // namespace

// A constant of the second line beyond single precision is no value of it:
// refused at that line, where it would move every abscissa to infinity.
TEST(PrfProfile, HeadConstantBeyondSinglePrecisionIsRefusedAtItsLine) {
    const std::string good = Profile("      3", "     2");
    const std::size_t head = good.find('\n') + 1;
    for (int k = 0; k < 5; ++k)
        for (const char* v : {"   1.000E+39", "  -1.000E+39"}) {
            std::string text = good;
            text.replace(head + 10 + std::size_t(12 * k), 12, v);
            std::istringstream in(text);
            Prf_Profile prf;
            std::string message;
            EXPECT_FALSE(Read_Prf_Profile(in, "p.prf", prf, message)) << text;
            EXPECT_EQ(message, "Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9 (p.prf, line 2)") << text;
        }
}
