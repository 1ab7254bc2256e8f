// The scattering-factor file, output names, the first-word length and the
// listing echo.
#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "math/fixed_format.hpp"
#include "strativ_test_support.hpp"
#include "math/tests/process_scratch.hpp"

using namespace Strativ_Test;
namespace fs = std::filesystem;

namespace {

// The directory is removed with this object, so a path returned by File must not be used after it
// goes out of scope. A copy would share dir and delete it a first time too early, so pass it by
// reference.
struct Temp_Dir {
    fs::path dir;
    Temp_Dir() {
        dir = LTCX_Testing::Process_Scratch() / ("strativ_test_" + std::to_string(std::rand()));
        fs::create_directories(dir);
    }
    ~Temp_Dir() {
        // The error_code overload reports a failed removal in ec, which is dropped; an exception
        // leaving a destructor would end the process.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string File(const std::string& name, const std::string& text) const {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

// One record of the file: name, nine X-ray fields, the neutron field and Z,
// each written with a decimal point.
std::string Record(std::string name, std::array<double, 9> a, std::optional<double> neutron,
                   std::optional<int> z) {
    // The columns count: 4 for the name, 9 x 11 = 99 for the X-ray fields, 11 for the neutron
    // field and 3 for Z, 117 in all. Give z only together with neutron, as otherwise Z would land
    // in the neutron field's columns.
    std::string s = LTCX_Text::Fixed_Text(name, 4);
    for (double v : a) s += LTCX_Format::Fmt_F(v, 11, 6);
    if (neutron) s += LTCX_Format::Fmt_F(*neutron, 11, 6);
    if (z) s += LTCX_Format::Fmt_I(*z, 3);
    return s + "\n";
}

// A job whose single fundamental layer holds atoms of these names.
std::unique_ptr<Strativ::Strativ_Job> Model(const std::vector<std::string>& names, int radiation,
                                            std::ostringstream& console) {
    auto job = std::make_unique<Strativ::Strativ_Job>();
    job->console = &console;
    job->model.rad_type = radiation;
    job->model.n_unique_layers = 1 + int(names.size()) / 200;
    // Name k goes to layer k / 200, slot k % 200. Up to 199 names make 1 + 0 = 1 layer, and an
    // empty list makes one layer without atoms.
    for (std::size_t k = 0; k < names.size(); ++k) {
        job->model.atom_name[k / 200][k % 200] = names[k];
        ++job->model.layer_n_atoms[k / 200];
    }
    return job;
}

}  // namespace

TEST(ScatteringFactorFile, TypesRecordsAndRadiations) {
    Temp_Dir t;
    // The second O record holds 9 throughout, so taking the wrong one would show. ZR is written by
    // hand in the columns of Record: 99 blanks for the X-ray fields, 4 + 7 = 11 columns for a
    // number without a decimal point, then Z.
    const std::string text =
        "header line of the file\n" +
        Record("H", {0.49, 10.5, 0.32, 26.1, 0.14, 3.14, 0.04, 57.8, 0.003}, -0.3739, 1) +
        Record("FE", {11.77, 4.76, 7.36, 0.31, 3.52, 15.35, 2.30, 76.88, 1.04}, 0.945, 26) +
        Record("O", {3.05, 13.28, 2.29, 5.70, 1.55, 0.32, 0.87, 32.91, 0.25}, std::nullopt, std::nullopt) +
        Record("O", {9, 9, 9, 9, 9, 9, 9, 9, 9}, 9.0, 9) + "ZR  " + std::string(99, ' ') + "    1234567" +
        " 40\n";
    std::ostringstream console;
    // The three spellings of FE must fold into one type. Types are numbered from 1 in order of
    // first appearance, which gives FE 1, O 2 and ZR 3.
    auto job = Model({"Fe", "fe", "O", "FE", "Zr"}, Strativ::X_Ray, console);
    job->sfc_path = t.File("data.sfc", text);
    ASSERT_TRUE(Strativ::READ_SFC_FILE(*job)) << console.str();
    const Strativ::Scattering_Tables& s = job->sfc;
    EXPECT_EQ(s.n_atom_types, 3);
    EXPECT_EQ(s.atom_type_name[0], "FE  ");
    EXPECT_EQ(s.atom_type_name[1], "O   ");
    const std::array<int, 5> index = {1, 1, 2, 1, 3};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(s.atom_type_index[0][std::size_t(k)], index[std::size_t(k)]);
    EXPECT_DOUBLE_EQ(s.xray_sf_coeff[0][1], 4.76);
    EXPECT_DOUBLE_EQ(s.xray_sf_coeff[1][0], 3.05);  // the first O record; a record without the neutron field
    EXPECT_DOUBLE_EQ(s.xray_sf_coeff[2][8], 0.0);   // blank fields read as 0
    EXPECT_NE(console.str().find(" => Scattering factor data read in."), std::string::npos);

    std::ostringstream c2;
    auto neutron = Model({"Fe", "zr"}, Strativ::Neutron, c2);
    neutron->sfc_path = job->sfc_path;
    ASSERT_TRUE(Strativ::READ_SFC_FILE(*neutron));
    EXPECT_DOUBLE_EQ(neutron->sfc.neutron_sf[0], 0.945);
    EXPECT_DOUBLE_EQ(neutron->sfc.neutron_sf[1], 1.234567);  // 6 implied decimals
    EXPECT_EQ(neutron->sfc.xray_sf_coeff[0][0], 0.0);        // a neutron run takes only its field

    std::ostringstream c3;
    auto electron = Model({"Fe", "O"}, Strativ::Electron, c3);
    electron->sfc_path = job->sfc_path;
    ASSERT_TRUE(Strativ::READ_SFC_FILE(*electron));
    EXPECT_EQ(electron->sfc.atomic_number[0], 26);
    // The first O record ends before the Z columns, so Z reads as 0; a 9 would mean that the
    // duplicate record had been used.
    EXPECT_EQ(electron->sfc.atomic_number[1], 0);

    std::ostringstream c4;
    auto empty = Model({}, Strativ::X_Ray, c4);
    empty->sfc_path = job->sfc_path;
    EXPECT_TRUE(Strativ::READ_SFC_FILE(*empty));
}

TEST(ScatteringFactorFile, FailuresAndTheListOfLegalTypes) {
    Temp_Dir t;
    std::string text = "no table before H\n";
    const char* names[] = {"H",  "HE", "LI", "BE", "B",  "C",  "N", "O",  "F",  "NE", "NA", "MG",
                           "AL", "SI", "P",  "S",  "CL", "AR", "K", "CA", "SC", "TI", "V"};
    for (const char* n : names) text += Record(n, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 1.0, 1);
    const std::string path = t.File("my data.sfc", text);
    std::ostringstream console;
    auto job = Model({"O", "Xx"}, Strativ::X_Ray, console);
    job->sfc_path = path;
    job->input_file = "faulted.stvx";
    EXPECT_FALSE(Strativ::READ_SFC_FILE(*job));
    const std::string shown = path;  // whole, blanks and all
    const std::string out = console.str();
    // The table's file, then the input file that names the type.
    EXPECT_NE(out.find("  => ERROR: Data for atom 'XX  ' NOT FOUND IN FILE '" + shown + "'\n"
                       "  => The atom of layer  1 in faulted.stvx\n"),
              std::string::npos)
        << out;
    const std::string listing = out.substr(out.find(" Legal atom types are: \n") + 24);
    const std::vector<std::string> rows = Lines(listing);
    ASSERT_EQ(rows.size(), 3u) << listing;  // 23 records, ten to a line
    EXPECT_EQ(rows[0].substr(0, 16), "  'H   ' 'HE  ' ");
    // Lines keeps trailing blanks, so the padding is checked too: 2 + 3 x 6 + 2 = 22 columns of
    // names, then 60 blanks.
    EXPECT_EQ(rows[2], "  'SC  ' 'TI  ' 'V   '" + std::string(60, ' '));  // the last three

    std::ostringstream c2;
    std::vector<std::string> many;
    // These are 21 distinct names, one past the limit of 20. None of them is in the file, yet the
    // message expected below is about their count.
    for (int k = 0; k < 21; ++k) many.push_back("A" + std::to_string(k));
    auto crowded = Model(many, Strativ::X_Ray, c2);
    crowded->sfc_path = path;
    EXPECT_FALSE(Strativ::READ_SFC_FILE(*crowded));
    EXPECT_NE(
        c2.str().find("  => There are too many types of atoms in layer  1\n => Atoms recorded so far are:\n"
                      "        Atom type  1   A0  \n"),
        std::string::npos)
        << c2.str();
    EXPECT_NE(c2.str().find("        Atom type 20   A19 \n  => Maximum number of types allowed is 20\n"),
              std::string::npos);

    std::ostringstream c3;
    auto bad = Model({"HE"}, Strativ::X_Ray, c3);
    bad->sfc_path = t.File("bad.sfc", "HE     1.0x\n");
    EXPECT_FALSE(Strativ::READ_SFC_FILE(*bad));
    EXPECT_NE(c3.str().find(" => ERROR reading scattering factor data."), std::string::npos);
}

TEST(ScatteringFactorFile, TheSuiteFileGivesZAtTheOriginForNeutralAtoms) {
    // f(0) = a1 + a2 + a3 + a4 + c is the number of electrons of a neutral
    // atom; the published fits of Tl and Pb fall up to 0.06 short.
    std::ifstream in(Sfc_Data_Path());
    ASSERT_TRUE(in) << Sfc_Data_Path();
    std::vector<std::string> neutral;
    for (std::string line; std::getline(in, line);) {
        const std::string name = line.substr(0, 4);
        // Lines starting with ! are no records, and a sign in the name columns marks an ion, whose
        // electron count differs from Z.
        if (line[0] == '!' || name.find_first_of("+-") != std::string::npos) continue;
        if (name == "CV  " || name == "SIV " || name == "ZE  ") continue;
        neutral.push_back(name);
    }
    // Guards the loop below: with an empty list it would check nothing and still pass.
    ASSERT_GT(neutral.size(), 95u);
    // Batches of 20 fill a job up to the limit on types without crossing it. With 98 names the
    // last batch would start at 80, and std::min would cut it to 18.
    for (std::size_t first = 0; first < neutral.size(); first += 20) {
        const std::vector<std::string> batch(neutral.begin() + long(first),
                                             neutral.begin() + long(std::min(first + 20, neutral.size())));
        std::ostringstream console;
        auto job = Model(batch, Strativ::Electron, console);
        job->sfc_path = Sfc_Data_Path();
        ASSERT_TRUE(Strativ::READ_SFC_FILE(*job)) << console.str();
        for (int t = 0; t < job->sfc.n_atom_types; ++t) {
            const auto& a = job->sfc.xray_sf_coeff[std::size_t(t)];
            // The order is a1, b1, a2, b2, a3, b3, a4, b4, c, so the even positions are summed; at
            // the origin each exponential is 1 and the b drop out. The H record of the first test
            // gives 0.49 + 0.32 + 0.14 + 0.04 + 0.003 = 0.993 for Z = 1.
            const double f0 = a[0] + a[2] + a[4] + a[6] + a[8];
            const int z = job->sfc.atomic_number[std::size_t(t)];
            EXPECT_NEAR(f0, z, z > 80 ? 0.06 : 0.05) << job->sfc.atom_type_name[std::size_t(t)];
        }
    }
}

// With true as the fourth argument the extension is swapped for the given one; with false, the
// default, the name gets the first free number from 1 to 999. The directory fills up as the test
// goes on, so the checks must keep this order.
TEST(OutputNames, PlainNumberedAndExhausted) {
    Temp_Dir t;
    const std::string base = (t.dir / "clay").string();
    std::string name;
    EXPECT_TRUE(Strativ::GET_OUT_FILENAME("clay.stvx", name, ".out", true));
    EXPECT_EQ(name, "clay.out");
    EXPECT_TRUE(Strativ::GET_OUT_FILENAME("clay.b.stvx", name, ".out", true));
    EXPECT_EQ(name, "clay.b.out");
    EXPECT_TRUE(Strativ::GET_OUT_FILENAME("run.1/clay", name, ".out", true));
    EXPECT_EQ(name, "run.1/clay.out");  // a point in a folder name is no extension
    // A job's outputs keep the points of its code: x.300K.stvx and
    // x.10K.stvx write outputs of their own.
    const auto job = std::make_unique<Strativ::Strativ_Job>();
    job->input_file = "run.1/x.300K.stvx";
    job->job_code = "run.1/x.300K";
    // The folder run.1 and the code x.300K both hold a point that must survive; cutting at the
    // wrong one would give run.out or run.1/x.out.
    EXPECT_TRUE(Strativ::GET_OUT_FILENAME(Strativ::Output_Base(*job), name, ".out", true));
    EXPECT_EQ(name, "run.1/x.300K.out");
    EXPECT_TRUE(Strativ::GET_OUT_FILENAME(base, name, ".out"));
    EXPECT_EQ(name, base + "_1.out");
    EXPECT_TRUE(Strativ::GET_OUT_FILENAME(base, name, "_stvx.cif", false));
    EXPECT_EQ(name, base + "_1_stvx.cif");
    // Empty files are enough to take the numbers 1 to 9. The next call passes the base with .stvx,
    // which has to go before the number is added: clay_10.out, not clay.stvx_10.out.
    for (int n = 1; n <= 9; ++n) t.File("clay_" + std::to_string(n) + ".out", "");
    EXPECT_TRUE(Strativ::GET_OUT_FILENAME(base + ".stvx", name, ".out"));
    EXPECT_EQ(name, base + "_10.out");
    for (int n = 10; n <= 999; ++n) t.File("clay_" + std::to_string(n) + ".out", "");
    std::string message;
    EXPECT_FALSE(Strativ::GET_OUT_FILENAME(base, name, ".out", false, &message));
    EXPECT_EQ(message, "ERROR: the output names " + base + "_1.out to " + base + "_999.out are all taken");
}

TEST(OutputNames, WordLengthAndBanner) {
    // The length runs to the first blank, here the one after the 5 characters of C:\my. A leading
    // blank therefore gives 0, and a text without blanks its full length.
    EXPECT_EQ(Strativ::WORD_LENGTH("C:\\my data\\data.sfc"), 5);
    EXPECT_EQ(Strativ::WORD_LENGTH(std::string(256, 'x')), 256);
    EXPECT_EQ(Strativ::WORD_LENGTH(" x"), 0);
    std::ostringstream out;
    Strativ::WRITE_BANNER(out);
    const std::vector<std::string> lines = Lines(out.str());
    const std::string rule = " " + std::string(54, '_');
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[1], std::string(55, ' '));
    EXPECT_EQ(lines[2], std::string(28, ' '));
    EXPECT_EQ(lines[3], rule);
    EXPECT_EQ(lines[4], rule);
    EXPECT_EQ(lines[6], std::string(17, ' '));
    EXPECT_EQ(lines[7], std::string(20, ' '));
    EXPECT_EQ(lines[lines.size() - 4], std::string(32, ' '));
    EXPECT_EQ(lines[lines.size() - 3], rule);
    EXPECT_EQ(lines[lines.size() - 2], "");
    // Lines adds no entry for the end of the text after a final line feed, so the two empty
    // entries are two real blank lines after the rule.
    EXPECT_EQ(lines.back(), "");
}

TEST(ListingEcho, TheModelFileAsGolden) {
    Read_Job r(Clay());
    ASSERT_TRUE(r.ok);
    Strativ::Strativ_Job& j = *r;
    // The model has to be filled before READ_SFC_FILE, which looks up the atom names it finds
    // there; DUMP comes last.
    Strativ::TRANSFER_INPUT_TO_MODEL(j);
    j.sfc_path = Sfc_Data_Path();
    ASSERT_TRUE(Strativ::READ_SFC_FILE(j));
    j.model.existence_prob[0] = j.model.existence_prob[1] = 0.5;  // what the stacking probabilities give
    std::ostringstream listing;
    Strativ::DUMP(j, "clay.stvx", listing);
    EXPECT_EQ(listing.str(), Read_Text(Fixture_Path("clay_dump.golden")));
}

TEST(ListingEcho, EdgeCases) {
    // Takes a text all the way to its listing and returns that with the console output of DUMP.
    // change runs after the model and the tables are filled, so it can override values that the
    // text has set.
    auto dump = [](const std::string& text, auto&& change) {
        Read_Job r(text);
        // EXPECT, because ASSERT returns without a value and would not compile in a lambda that
        // returns a pair.
        EXPECT_TRUE(r.ok) << r->error_message;
        Strativ::TRANSFER_INPUT_TO_MODEL(*r);
        r->sfc_path = Sfc_Data_Path();
        Strativ::READ_SFC_FILE(*r);
        change(*r);
        std::ostringstream listing;
        // Drops what the reading steps wrote, so the second string holds the output of DUMP alone.
        r.console.str("");
        Strativ::DUMP(*r, "x.stvx", listing);
        return std::make_pair(listing.str(), r.console.str());
    };
    const auto [inf, screen] =
        dump(Edit(Clay(), "LWIDTH 500.0 500.0\n   0.00 0.00", "LWIDTH INFINITE"), [](auto&) {});
    EXPECT_NE(inf.find("\n Layers are to be treated as having infinite lateral width.\n"), std::string::npos);
    EXPECT_EQ(inf.find("width along"), std::string::npos);
    EXPECT_EQ(screen, " => Layers are to be treated as having infinite lateral width.\n");
    const auto wide =
        dump(Clay(), [](Strativ::Strativ_Job& j) { j.model.diameter_a = 20000, j.model.diameter_b = 500; });
    EXPECT_EQ(wide.first.find("width along"), std::string::npos);
    // Two layer types: layer 1 holds C and O, layer 2 one C: average 2/3 and 1/3.
    std::string two = Edit(Clay(), "LSYM CENTROSYMMETRIC", "LSYM NONE");
    two = Edit(two, "ATOM C 2 1/3 2/3", "ATOM O 2 1/3 2/3");
    // Layer 2 gets an atom of its own; as a copy of layer 1 it would hold C and O too, and the
    // average would be one half each.
    two = Edit(two, "LAYER 2 = 1", "LAYER 2\nLSYM NONE\nATOM C 3 0 0 0.5 1.0 1.0\n 0 0 0 0 0");
    // With each layer at 0.5, C counts 0.5 + 0.5 = 1 and O counts 0.5, so the fractions are 1 /
    // 1.5 = 0.6667 and 0.5 / 1.5 = 0.3333. LSYM NONE keeps the atoms from being doubled.
    const auto avg = dump(
        two, [](Strativ::Strativ_Job& j) { j.model.existence_prob[0] = j.model.existence_prob[1] = 0.5; });
    EXPECT_NE(avg.first.find("                       C   : 0.6667\n                       O   : 0.3333\n"),
              std::string::npos)
        << avg.first;
    // A centrosymmetric layer with one atom of occupancy 0.5 holds one atom.
    const auto half =
        dump(Edit(Edit(Clay(), "ATOM C 2 1/3 2/3 0.0 1.0 1.0\n   0.00 0.00 0.00 0.00 0.00\n", ""),
                  "0.0 1.0 1.0", "0.0 1.0 0.5"),
             [](auto&) {});
    EXPECT_NE(half.first.find("                       C   :   1.00\n"), std::string::npos);
    // An explicit sequence of 60 layers: lines of 25, 25 and 10.
    std::string seq = "EXPLICIT\nSPECIFIC\n";
    for (int k = 0; k < 60; ++k) seq += "1 ";
    const auto exp = dump(Edit(Clay(), "RECURSIVE\n200\n   0.00\n", seq + "\n"), [](auto&) {});
    // One blank and 25 numbers of three columns make 76 columns; the cut to 31 below leaves 1 + 10
    // x 3, the last ten layers.
    const std::string ones25 = [] {
        std::string s = " ";
        for (int k = 0; k < 25; ++k) s += "  1";
        return s;
    }();
    EXPECT_NE(
        exp.first.find(" Sequencing is defined EXPLICITLY by the user.\n Sequence for   60 layers is:\n" +
                       ones25 + "\n" + ones25 + "\n" + ones25.substr(0, 31) + "\n"),
        std::string::npos)
        << exp.first;
    EXPECT_EQ(exp.first.find("Average crystal composition"), std::string::npos);
    const auto none = dump(Edit(Clay(), "PSEUDO-VOIGT 0.1 -0.036 0.009 0.0 5000.0 5000.0 TRIM",
                                "PSEUDO-VOIGT 0.1 -0.036 0.009 0.0 5000.0 5000.0"),
                           [](Strativ::Strativ_Job& j) { j.model.broadening = 0; });
    EXPECT_EQ(none.first.find("Intensity near origin"), std::string::npos);
    EXPECT_EQ(none.first.find("parameters:"), std::string::npos);
    const auto streak =
        dump(Edit(Clay(), "POWDER 5.0 80.0 0.02", "STREAK 1 1 0 0.0 10.0 0.01"), [](auto&) {});
    EXPECT_NE(
        streak.first.find(" !Selected Area Diffraction Pattern:: i_plane, l_upper, loglin, brightness\nSADP"),
        std::string::npos);
}
