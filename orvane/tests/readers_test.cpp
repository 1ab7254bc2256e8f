// The plane-file and input-file readers: settings, centrings, ordering, the
// error texts of the input file, and a second file that leaves nothing of
// the first.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "instruments/diffractometer_geometry.hpp"
#include "math/tests/file_kinds.hpp"
#include "orvane/tests/fixture.hpp"

using namespace Orvane_Test;

namespace {

void Read_Planes(Session& s, const std::string& text) {
    std::istringstream in(text);
    Orvane::Read_ED_Plane_File(s.v, in);
}

}  // namespace

TEST(PlaneFile, SettingsCentringsAndRunningReferenceAngle) {
    Session s;
    Read_Planes(s,
                "! a comment\n"
                "max_unindexed 4\n"
                "ANGULAR_TOLERANCE 2.5\n"
                "reciprocal_length_tolerance 0.004\n"
                "reciprocal_bases\n"
                "0.30 0.40 80\n"
                "0.35 0.45 70 25 ! second net\n"
                "1.0 1.0 77 C\n"
                "0.50 0.60 75 L\n"
                "1 2\n"
                "camera_constant 2.0\n");
    const Orvane::ED_Plane_Data& ed = s.v.ed;
    EXPECT_EQ(ed.Max_Unindexed, 4);
    EXPECT_FLOAT_EQ(s.v.crystal.Ang_Tol, 2.5f);
    EXPECT_FLOAT_EQ(s.v.crystal.Rec_Tol, 0.004f);
    EXPECT_FLOAT_EQ(ed.Camera_Constant, 2.0f);
    ASSERT_EQ(ed.Num_Planes, 4);  // "1 2" is no plane and ends the block
    // Sorted by the first modulus (doubled by the camera constant set after the block).
    const auto& p = ed.Planes;
    EXPECT_FLOAT_EQ(p[0].U1_Module, 0.60f);
    EXPECT_FLOAT_EQ(p[0].Ref_Angle, 0.0f);
    EXPECT_FLOAT_EQ(p[1].U1_Module, 0.70f);
    EXPECT_FLOAT_EQ(p[1].Ref_Angle, 25.0f);
    EXPECT_EQ(ed.Plane_Labels[1], "second net");
    EXPECT_EQ(ed.Plane_Labels[0], " Input plane number:   1");
    // L: the first modulus doubled: 2 x 0.5 x 2.
    EXPECT_FLOAT_EQ(p[2].U1_Module, 2.0f);
    EXPECT_FLOAT_EQ(p[2].U2_Module, 1.2f);
    EXPECT_FLOAT_EQ(p[2].Ref_Angle, 45.0f);  // after 35 (the C line, 25 + 10)
    // C with 1 and 1: moduli 2 and sqrt 2, 45 degrees, then the camera factor.
    EXPECT_FLOAT_EQ(p[3].U1_Module, 4.0f);
    EXPECT_NEAR(p[3].U2_Module, 2.0f * 1.41421f, 1e-4f);
    EXPECT_NEAR(p[3].U1_U2_Angle, 45.0f, 1e-4f);
    EXPECT_EQ(p[3].Cent_Type, 'P');
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(p[k].Selected);
}

TEST(PlaneFile, EdgesOfTheBlock) {
    struct Case {
        const char* text;
        int planes;
        float first_u2;
    };
    const Case cases[] = {
        // three lines of three numbers: reference angles 0, 10, 20
        {"reciprocal_bases\n0.1 0.2 90\n0.2 0.2 90\n0.3 0.2 90\n", 3, 0.2f},
        // a blank line ends the block; keyword lines after it are still read
        {"reciprocal_bases\n0.1 0.2 90\n\n0.2 0.2 90\nmax_unindexed 7\n", 1, 0.2f},
        // equal first moduli are ordered by the second
        {"reciprocal_bases\n1.0 3.0 90\n1.000005 2.0 90\nend_reciprocal_bases\n", 2, 2.0f},
    };
    for (const Case& c : cases) {
        Session s;
        Read_Planes(s, c.text);
        EXPECT_EQ(s.v.ed.Num_Planes, c.planes) << c.text;
        EXPECT_FLOAT_EQ(s.v.ed.Planes[0].U2_Module, c.first_u2) << c.text;
    }
    Session s;
    Read_Planes(s, "reciprocal_bases\n0.1 0.2 90\n0.2 0.2 90\n0.3 0.2 90\n");
    EXPECT_FLOAT_EQ(s.v.ed.Planes[2].Ref_Angle, 20.0f);
    Read_Planes(s, "reciprocal_bases\n0.1 0.2 90\n\n0.2 0.2 90\nmax_unindexed 7\n");
    EXPECT_EQ(s.v.ed.Max_Unindexed, 7);

    // A C-centred net of 1 and 1: moduli 2 and sqrt 2 at 45 degrees, stored as P.
    Session c;
    Read_Planes(c, "reciprocal_bases\n1.0 1.0 77 C\n");
    ASSERT_EQ(c.v.ed.Num_Planes, 1);
    EXPECT_FLOAT_EQ(c.v.ed.Planes[0].U1_Module, 2.0f);
    EXPECT_NEAR(c.v.ed.Planes[0].U2_Module, 1.41421f, 1e-5f);
    EXPECT_NEAR(c.v.ed.Planes[0].U1_U2_Angle, 45.0f, 1e-4f);
    EXPECT_EQ(c.v.ed.Planes[0].Cent_Type, 'P');

    // Forty-one lines: the last is read as a keyword line and ignored.
    std::string many = "reciprocal_bases\n";
    for (int k = 1; k <= 41; ++k) many += std::to_string(0.01 * k) + " 0.5 90\n";
    Session t;
    Read_Planes(t, many);
    EXPECT_EQ(t.v.ed.Num_Planes, 40);

    // A camera constant that is no number: the console line and 1.0.
    Session u;
    Read_Planes(u, "camera_constant abc\nreciprocal_bases\n0.5 0.5 90\n");
    EXPECT_NE(u.console.str().find(" => Error reading camera_constant, line-> camera_constant abc"),
              std::string::npos);
    EXPECT_FLOAT_EQ(u.v.ed.Planes[0].U1_Module, 0.5f);
}

TEST(InputFile, ErrorTextsOfTheReader) {
    // A damaged value is refused at its line (the box names the file and
    // the line), where a default standing in for it would show a crystal or
    // an instrument the file does not describe.
    struct Case {
        std::string extra;
        std::string message;
        int line = 0;  // the line the box names, 0: none checked
    };
    const std::vector<Case> cases = {
        {"WAVE 12x5\n", "Error reading the Wavelength", 5},
        {"LAMBDA nan\n", "Error reading the Wavelength", 5},
        {"D_MIN nan\n", "The minimum d-spacing (D_MIN) must be a positive number", 5},
        {"DMIN 1E39\n", "The minimum d-spacing (D_MIN) must be a positive number", 5},
        {"D_MIN 1E-45\n", "Too many reflections up to D_MIN: choose a larger minimum d-spacing", 5},
        {"D_MIN 0.01\n", "Too many reflections up to D_MIN", 5},
        {"DETSAMP inf\n", "Error reading the Distance between Detector and Sample", 5},
        {"DIFGEOM 1E39\n", "Error reading the Diffractometer Geometry", 5},
        {"DIFGEOM 2.5\n", "Error reading the Diffractometer Geometry", 5},
        {"! a comment\nTOLERANCES 3.0 x 0.002\n", "TOLERANCES", 6},
        {"TOLERANCES 3.0 0.2\n", "TOLERANCES", 5},
        {"CELL 5 5 5 90 90 nan\n", "The number of items for defining the Cell Parameters is wrong", 5},
        {"Atom O1 O 0.5 0.5\n", "Error reading Coordinates of atom:O1", 5},
        {"Atom O1 O\n", "atom:O1", 5},
        {"CELL 5 5 5 90 90\n", "The number of items for defining the Cell Parameters is wrong"},
        {"WAVE 1.5 1.6\n", "Error reading the Wavelength"},
        {"HKLFIL missing.hkl\n", "Reflection file not found. Please check it!"},
        {"REFFIL missing.spt\n", "Reflection file not found. Please check it!"},
        {"ANGFIL missing.ang\n", "Reflection file not found. Please check it!"},
        {"HKLFIL empty.hkl\n", "No lines could be read for empty.hkl"},
        {"REFFIL three.spt\n", "No valid reflections information could be read for three.spt"},
        {"DETSAMP 100 200\n", "Error reading the Distance between Detector and Sample"},
        {"DIFGEOM 1 2\n", "Error reading the Diffractometer Geometry"},
        {"ELDFIL missing.eld\n", "Electron diffraction file not found. Please check it!"},
        {"DIFGEOM 1\nANGFIL short.ang\n", "Error reading the angles for (4C+0D)"},
        {"DIFGEOM 0\nANGFIL two.ang\n", "Error reading the angles for (bisecting geometry)"},
        {"DIFGEOM 2\nANGFIL short.ang\n", "Error reading the angles for (4C+2D)"},
        {"DIFGEOM 3\nANGFIL two.ang\n", "Error reading the angles for (NB+0D)"},
        {"DIFGEOM 4\nANGFIL short.ang\n", "Error reading the angles for (NB+2D)"},
        {"ANGFIL short.ang\n", "Diffractometer Geometry not known!"},
        {"D_MIN 0\n", "The minimum d-spacing (D_MIN) must be a positive number"},
        {"DMIN -2\n", "The minimum d-spacing (D_MIN) must be a positive number"},
    };
    Scratch dir("errors");
    dir.Write("empty.hkl", "");
    dir.Write("three.spt", "1 2 3\n1 2 3 4 5\n");
    dir.Write("short.ang", "10 20 30\n");
    dir.Write("two.ang", "10 20\n");
    for (const Case& c : cases) {
        dir.Write("job.lcf", Cubic_LCF(c.extra));
        Session s;
        s.Read_Input("job.lcf");
        EXPECT_TRUE(s.v.view.Input_Error) << c.extra;
        const auto errors = s.Errors();
        ASSERT_EQ(errors.size(), 1u) << c.extra;
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        if (c.line > 0) {
            EXPECT_NE(errors[0].find("job.lcf, line " + std::to_string(c.line)), std::string::npos) << errors[0];
        }
    }
    // A CELL line of five values stops the reading: no wavelength is read after it.
    dir.Write("job.lcf", Cubic_LCF("CELL 5 5 5 90 90\nWAVE 0.71073\n"));
    Session s;
    s.Read_Input("job.lcf");
    EXPECT_FLOAT_EQ(s.v.crystal.Wavelength, 0.0f);
    // A blank name: the error flag without a box.
    Session b;
    Orvane::Read_Input_File(b.v);
    EXPECT_TRUE(b.v.view.Input_Error);
    EXPECT_TRUE(b.Errors().empty());
}

// An input or an auxiliary file that is no file of text (a folder, a
// device, UTF-16), or an empty one, is named in a box: none is read as a
// file of nothing (a plane file of no plane, a crystal of no atom).
TEST(InputFile, FilesThatAreNoTextAreNamed) {
    Scratch dir("kinds");
    const std::string text = Cubic_LCF("");
    for (const LTCX_Testing::File_Kind_Row& row : LTCX_Testing::File_Kinds()) {
        if (row.kind == LTCX_Testing::File_Kind::Sparse && !LTCX_Testing::Holes_Kept(dir.Dir())) continue;
        SCOPED_TRACE(row.name);
        const bool empty = row.kind == LTCX_Testing::File_Kind::Empty;
        for (const char* key : {"", "HKLFIL", "REFFIL", "ELDFIL", "ANGFIL"}) {
            const std::string input = *key ? "job.lcf" : "kind.lcf";
            if (*key) dir.Write("job.lcf", Cubic_LCF(std::string(std::string_view(key) == "ANGFIL" ? "DIFGEOM 1\n" : "") +
                                                     key + " kind.dat\n"));
            LTCX_Testing::Plant_File_Kind(dir.Dir() / (*key ? "kind.dat" : "kind.lcf"), row.kind, text);
            Session s;
            s.Read_Input(input);
            EXPECT_TRUE(s.v.view.Input_Error) << key;
            const auto errors = s.Errors();
            ASSERT_EQ(errors.size(), 1u) << key;
            EXPECT_NE(errors[0].find(empty && *key ? std::string("No lines could be read for kind.dat") : std::string(row.said)),
                      std::string::npos)
                << key << ": " << errors[0];
        }
    }
}

// A keyword line without its value (the keyword alone, or the line cut
// before it) takes the default, said with its line.
TEST(InputFile, KeywordsWithoutTheirValueSayTheDefaultTaken) {
    struct Case { const char* extra; const char* said; };
    Scratch dir("no_value");
    for (const Case c : {Case{"WAVE\n", "WAVE gives no value that reads: the wavelength 1.54056 is taken (job.lcf, line 5)"},
                         Case{"WAVE ! none\n", "WAVE gives no value that reads: the wavelength 1.54056 is taken (job.lcf, line 5)"},
                         Case{"D_MIN\n", "D_MIN gives no value that reads: the minimum d-spacing 1.0 is taken (job.lcf, line 5)"},
                         Case{"DETSAMP\n", "DETSAMP gives no value that reads: the distance 0 (none) is taken (job.lcf, line 5)"},
                         Case{"DIFGEOM\n", "DIFGEOM gives no value that reads: no geometry is taken (job.lcf, line 5)"},
                         Case{"TOLERANCES\n",
                              "TOLERANCES gives no value that reads: the tolerances 3.0 0.2 0.002 is taken (job.lcf, line 5)"},
                         Case{"PSD_DATA\nNH_NV_PIXELS 640 2.5\n",
                              "nh_nv_pixels gives no value that reads: the detector of 640 x 256 pixels is taken (job.lcf, line 6)"},
                         Case{"PSD_DATA\npixel_mm_hv 2.5 nan\n",
                              "pixel_mm_hv gives no value that reads: pixels of 2.5 x 1.5625 mm is taken (job.lcf, line 6)"}}) {
        dir.Write("job.lcf", Cubic_LCF(c.extra));
        Session s;
        s.Read_Input("job.lcf");
        EXPECT_FALSE(s.v.view.Input_Error) << c.extra;
        EXPECT_NE(s.console.str().find(c.said), std::string::npos) << c.extra << s.console.str();
        std::size_t boxes = 0;
        for (const std::string& call : s.kit.Calls_Named("Show_Message_Box")) boxes += call.find(c.said) != std::string::npos;
        EXPECT_EQ(boxes, 1u) << c.extra;
    }
    dir.Write("job.lcf", Cubic_LCF("WAVE\n"));
    Session s;
    s.Read_Input("job.lcf");
    EXPECT_FLOAT_EQ(s.v.crystal.Wavelength, 1.54056f);
}

// Written as they stand, keywords near the damaged ones read: three
// tolerances, an integer code written as a real, a comment after a value.
TEST(InputFile, KeywordValuesWrittenAsTheyStand) {
    Scratch dir("as_written");
    dir.Write("job.lcf", Cubic_LCF("WAVE 0.71073 ! Mo\nDIFGEOM 3.0\nTOLERANCES 2.5 0.1 0.001\n"));
    Session s;
    s.Read_Input("job.lcf");
    ASSERT_FALSE(s.v.view.Input_Error) << s.console.str();
    EXPECT_FLOAT_EQ(s.v.crystal.Wavelength, 0.71073f);
    EXPECT_EQ(s.v.instrument.Geometry_Code, 3);
    EXPECT_FLOAT_EQ(s.v.crystal.Ang_Tol, 2.5f);
    EXPECT_FLOAT_EQ(s.v.crystal.Rec_Tol, 0.001f);
}

// A keyword is the first word of its line: a title or a comment that names
// one is no directive.
TEST(InputFile, ATitleNamingAKeywordIsATitle) {
    Scratch dir("title");
    dir.Write("job.lcf", "TITLE a triclinic cell, wave 2.0, dmin 9\nCell 5 6 7 80 85 95\nSpgr P -1\n"
                         "Atom Fe1 Fe 0 0 0 0.5 1.0\nWAVE 1.2 ! the cell above is reduced\n");
    Session s;
    s.Read_Input("job.lcf");
    ASSERT_FALSE(s.v.view.Input_Error) << s.console.str();
    EXPECT_EQ(s.v.crystal.Title, "a triclinic cell, wave 2.0, dmin 9");
    EXPECT_EQ(s.v.crystal.Num_Cells, 1);
    EXPECT_FLOAT_EQ(s.v.crystal.Cells[0].lengths[1], 6.0f);
    EXPECT_FLOAT_EQ(s.v.crystal.Wavelength, 1.2f);
    EXPECT_FLOAT_EQ(s.v.crystal.D_Min, 1.0f);
}

// The radiation word chooses the scattering of the calculated values. One
// carbon atom at the origin of a 5 A cubic cell: |F|^2 = f(s)^2 exp(-2 B s^2)
// with B = 0.5, so 1 0 0 (s^2 = 0.01) over 1 1 1 (s^2 = 0.03) is
// exp(0.02) times the squared ratio of the factors: 1 for neutrons, the
// International Tables form factor of C for X-rays (at the silver line,
// where f' and f'' of carbon are below 0.001), and for electrons the
// Mott-Bethe factor (Z - f)/s^2 of the same form factor.
TEST(InputFile, RadiationWordChoosesTheScattering) {
    const double a[4] = {2.31, 1.02, 1.5886, 0.865}, b[4] = {20.8439, 10.2075, 0.5687, 51.6512}, c0 = 0.2156;
    const auto fx = [&](double s2) {
        double f = c0;
        for (int i = 0; i < 4; ++i) f += a[i] * std::exp(-b[i] * s2);
        return f;
    };
    const double debye = std::exp(-2 * 0.5 * (0.01 - 0.03));
    const double xray = std::pow(fx(0.01) / fx(0.03), 2) * debye;
    const double electron = std::pow(((6 - fx(0.01)) / 0.01) / ((6 - fx(0.03)) / 0.03), 2) * debye;
    struct Case {
        std::string line;
        const char* code;
        double ratio;
    };
    for (const Case& c : {Case{"RADIATION Neutrons\n", "NEU", debye}, Case{"radiation neutron powder\n", "NEU", debye},
                          Case{"RADIATION Electrons\n", "ELE", electron}, Case{"RADIATION X-rays\n", "XRA", xray},
                          Case{"", "XRA", xray}, Case{"RADIATION ele\n", "XRA", xray}}) {
        Scratch dir("radiation");
        dir.Write("refl.hkl", "1 0 0 100 5\n1 1 1 20 2\n");
        dir.Write("job.lcf", "TITLE carbon\nCell 5 5 5 90 90 90\nSpgr P m -3 m\nAtom C1 C 0 0 0 0.5 1.0\n"
                             "WAVE 0.5609\nHKLFIL refl.hkl\n" + c.line);
        Session s;
        s.Read_Input("job.lcf");
        ASSERT_FALSE(s.v.view.Input_Error) << c.line << s.console.str();
        EXPECT_EQ(s.v.crystal.Radiation_Code, c.code) << c.line;
        const auto& r = s.v.refl.Reflections;
        ASSERT_EQ(r.NRef, 2);
        ASSERT_GT(r.Ref[1].Fc, 0.0f) << c.line;
        EXPECT_NEAR(r.Ref[0].Fc / r.Ref[1].Fc / c.ratio, 1.0, 1e-4) << c.line;
    }
    EXPECT_GT(xray / debye, 1.6);  // the cases differ well beyond the tolerance
    EXPECT_GT(std::fabs(electron / xray - 1), 0.01);
}

TEST(InputFile, KeywordsFilesAndDefaults) {
    Scratch dir("keywords");
    dir.Write("refl.hkl", "1 0 0 100 5\n\n0 2 0 50 4\n1 1 1 20 2\n");
    dir.Write("spots.spt", "0.1 0.2 0.3 40\n1 2 3\n0.5 0.5 0.5 10\n");
    dir.Write("job.lcf", Cubic_LCF("CELL 4 4 4 90 90 90\nCELL 6 6 6 90 90 90\nCELL 7 7 7 90 90 90\n"
                                   "LAMBDA 0.8 0.9\nD_MIN 0.5\nHKLFIL refl.hkl\nREFFIL spots.spt\n"
                                   "RADIATION Neutrons\nDETSAMP 500\n"
                                   "psd_data\nname_inst D19-banana\nnh_nv_pixels 320 x\npixel_mm_hv 2.0 1.0\n"));
    Session s;
    s.Read_Input("job.lcf");
    ASSERT_FALSE(s.v.view.Input_Error) << s.console.str();
    const Orvane::Crystal_Data& c = s.v.crystal;
    EXPECT_EQ(c.Title, "cubic test crystal");
    EXPECT_EQ(c.Num_Cells, 3);  // the fourth CELL line is not read
    EXPECT_FLOAT_EQ(c.Cells[0].lengths[0], 5.0f);
    EXPECT_FLOAT_EQ(c.Cells[2].lengths[0], 6.0f);
    EXPECT_FLOAT_EQ(c.Wavelength, 0.8f);
    EXPECT_FLOAT_EQ(c.D_Min, 0.5f);
    EXPECT_FLOAT_EQ(c.XYZ_Limits[0], -2.0f);
    EXPECT_FLOAT_EQ(c.XYZ_Limits[5], 2.0f);
    EXPECT_EQ(c.Radiation_Text, "neutrons");
    EXPECT_EQ(c.Radiation_Code, "NEU");
    EXPECT_FLOAT_EQ(s.v.instrument.Det_Sample_Dist, 500.0f);
    EXPECT_EQ(s.v.instrument.Geometry_Code, -1);
    // The reflection list: every line an entry, the blank one with zeros;
    // sin(theta)/lambda = 0.5 sqrt(h G* h) = 0.5 |h| / a for the cubic cell.
    const auto& r = s.v.refl.Reflections;
    ASSERT_EQ(r.NRef, 4);
    EXPECT_EQ(r.Ref[1].H, (Orvane::Vec3<int>{0, 0, 0}));
    EXPECT_NEAR(r.Ref[3].SinTh_Lda, 0.5f * std::sqrt(3.0f) / 5.0f, 1e-6f);
    EXPECT_FLOAT_EQ(r.Ref[0].Fobs, 100.0f);
    // Five-number lines with atoms: the calculated value is the squared
    // modulus. One atom at the origin seen by neutrons: |F|^2 = (b occ)^2
    // exp(-2 B s^2), so two reflections differ by exp(-2 B (s1^2 - s2^2)),
    // whatever the units of b; B = 0.5, s^2 = 0.01 and 0.03.
    ASSERT_GT(r.Ref[3].Fc, 0.0f);
    EXPECT_NEAR(r.Ref[0].Fc / r.Ref[3].Fc, std::exp(0.02), 1e-4);
    EXPECT_NEAR(r.Ref[2].Fc / r.Ref[3].Fc, std::exp(-2 * 0.5 * (0.04 - 0.03)), 1e-4);
    EXPECT_EQ(s.v.refl.Num_Observations, 2);
    EXPECT_FLOAT_EQ(s.v.refl.Spot_List[1][6], 10.0f);
    const auto& d = LTCX_Diffractometer_Geometry::SXTGeom.Detector_Layout;
    EXPECT_EQ(s.v.instrument.PSD_Name, "D19-banana");
    EXPECT_EQ(d.Np_H, 640);  // "x" is no integer: both counts revert
    EXPECT_EQ(d.Np_V, 256);
    EXPECT_FLOAT_EQ(d.Pix_Size_H, 2.0f);
    EXPECT_FLOAT_EQ(d.Pix_Size_V, 1.0f);
    EXPECT_FLOAT_EQ(d.Det_Dist, 764.0f);
    EXPECT_EQ(d.Layout_Code, 3);
}

TEST(InputFile, AnglesPlanesAndTolerances) {
    Scratch dir("angles");
    dir.Write("nb.ang", "30 5 10 1 2\n40 5 10 1 2 7\n");
    dir.Write("job.lcf", Cubic_LCF("DIFGEOM 4\nANGFIL nb.ang\n"));
    Session s;
    s.Read_Input("job.lcf");
    ASSERT_FALSE(s.v.view.Input_Error);
    EXPECT_TRUE(s.v.view.Angles_Loaded);
    ASSERT_EQ(s.v.refl.Num_Observations, 2);
    using namespace Orvane::Angle_Slot;
    EXPECT_FLOAT_EQ(s.v.refl.Angle_List[0][Intensity], 0.0f);  // 100 x 0 / 7
    EXPECT_FLOAT_EQ(s.v.refl.Angle_List[1][Intensity], 100.0f);
    EXPECT_FLOAT_EQ(s.v.refl.Angle_List[1][Pix_Y], 2.0f);

    // Intensities beyond 3.4E36 (100 times one has no float) are shown on
    // the same 0 to 100 scale.
    dir.Write("big.ang", "30 5 10 1 2 3.0E38\n40 5 10 1 2 1.5E38\n");
    dir.Write("job.lcf", Cubic_LCF("DIFGEOM 4\nANGFIL big.ang\n"));
    Session b;
    b.Read_Input("job.lcf");
    ASSERT_FALSE(b.v.view.Input_Error);
    EXPECT_FLOAT_EQ(b.v.refl.Angle_List[0][Intensity], 100.0f);
    EXPECT_FLOAT_EQ(b.v.refl.Angle_List[1][Intensity], 50.0f);

    // Lines of the minimum count only: 99.9 everywhere.
    dir.Write("nb5.ang", "30 5 10 1 2\n40 5 10 1 2\n");
    dir.Write("job.lcf", Cubic_LCF("DIFGEOM 4\nANGFIL nb5.ang\n"));
    Session t;
    t.Read_Input("job.lcf");
    EXPECT_FLOAT_EQ(t.v.refl.Angle_List[0][Intensity], 99.9f);

    // A plane file: geometry 5, the listing, and TOLERANCES after ELDFIL;
    // one written before ELDFIL would not be found.
    dir.Write("planes.eld", "reciprocal_bases\n0.2 0.25 90\n0.3 0.3 60 30 C\n");
    dir.Write("job.lcf", Cubic_LCF("TOLERANCES 9 9 9\nELDFIL planes.eld\nTOLERANCES 2.0 0.1 0.003\n"));
    Session e;
    e.Read_Input("job.lcf");
    ASSERT_FALSE(e.v.view.Input_Error);
    EXPECT_TRUE(e.v.view.ED_Loaded);
    EXPECT_EQ(e.v.instrument.Geometry_Code, 5);
    EXPECT_EQ(e.v.ed.Num_Planes, 2);
    EXPECT_FLOAT_EQ(e.v.crystal.Ang_Tol, 2.0f);
    EXPECT_FLOAT_EQ(e.v.crystal.D_Tol, 0.1f);
    EXPECT_NE(e.console.str().find("   u1-Module    u2-Module (u1^u2)Angle    Ref.Angle    Cent.Type\n"
                                   "       0.2000       0.2500      90.0000       0.0000P"),
              std::string::npos)
        << e.console.str();
}

TEST(InputFile, ASecondFileLeavesNothingOfTheFirst) {
    Scratch dir("second");
    dir.Write("spots.spt", "0.1 0.2 0.3 40\n");
    dir.Write("refl.hkl", "1 0 0 100 5 3\n");
    dir.Write("planes.eld", "reciprocal_bases\n0.2 0.25 90\n");
    dir.Write("first.lcf", "TITLE first\nCell 5 5 5 90 90 90\nSpgr P 1\nCELL 5 5 5 90 90 90\n"
                           "CELL 6 6 6 90 90 90\nHKLFIL refl.hkl\nREFFIL spots.spt\nELDFIL planes.eld\n"
                           "TOLERANCES 1 1 1\nDETSAMP 300\n");
    dir.Write("second.lcf", "Cell 7 7 7 90 90 90\nSpgr P 1\n");
    Session s;
    s.Read_Input("first.lcf");
    ASSERT_FALSE(s.v.view.Input_Error);
    ASSERT_EQ(s.v.refl.Reflections.NRef, 1);
    ASSERT_EQ(s.v.refl.Num_Observations, 1);
    s.Read_Input("second.lcf");
    ASSERT_FALSE(s.v.view.Input_Error);
    EXPECT_EQ(s.v.crystal.Title, "");
    EXPECT_EQ(s.v.crystal.Num_Cells, 1);  // its own Cell line only
    EXPECT_EQ(s.v.refl.Reflections.NRef, 0);
    EXPECT_TRUE(s.v.refl.Spot_List.empty());
    EXPECT_EQ(s.v.refl.Num_Observations, 0);
    EXPECT_EQ(s.v.ed.Num_Planes, 0);
    EXPECT_FALSE(s.v.view.ED_Loaded);
    EXPECT_EQ(s.v.files.HKL_File, "");
    EXPECT_FLOAT_EQ(s.v.crystal.Ang_Tol, 3.0f);
    EXPECT_FLOAT_EQ(s.v.instrument.Det_Sample_Dist, 0.0f);
    EXPECT_FLOAT_EQ(s.v.crystal.Cells[0].lengths[0], 7.0f);
}
