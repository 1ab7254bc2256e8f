// User species in the set-up order of a run: the control file's species
// are loaded before the scattering listing and before the first species
// table of a phase, so both show what the run uses; labels match the atoms'
// types whatever their case. Coefficients checked against International
// Tables Vol. C, Table 6.1.1.4 (Ti), f'' of Ti for Cu Ka (Sasaki) 1.807.
#include <gtest/gtest.h>

#include <string>

#include "state/formf_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/tests/temp_folder.hpp"
#include "setup/setup.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel {
namespace {

using namespace Testing;

Test_Atom Atom(const std::string& label, const std::string& typ) { return {label, typ, 0.1, 0.2, 0.3, 0.5, 1.0, {}, 0}; }

// A job whose one user species is given as the control file gives it, set
// up in the order of a run: the listing of the species, then the phase.
struct User_Species_Job {
    Temp_Folder dir{"user_species"};  // first: its job.out is this test's alone
    Crystal_Job cj;
    User_Species_Job(const std::string& atom_type, const std::string& label, int type, std::array<float, 9> coeff,
                     float fp, float fpp)
        : cj("P 1", {Atom("Ti1", atom_type)}, {}, 0, 600, false) {
        Pattern_Entry& p = cj.job.patt.pattern[0];
        p.Nsc = 1;
        p.Scatt.assign(1, Scatt_Factor{});
        p.Scatt[0].Value1 = fp;
        p.Scatt[0].Value2 = fpp;
        p.Scatt[0].Type = type;
        p.Scatt[0].Coeff = coeff;
        p.Scatt_Names[0] = label;   // as written in the file
        cj.Open_Listing();
        WRITE_SCATTERING_DATA(cj.job, 1);
        SET_SCATT_FACTORS(cj.job, 1, 1, 1, 1, 3, 0);   // Cu Ka: the built-in Ti would carry f'' 1.807
    }
    const Species_Entry& Used() const { return cj.job.formf.Species(cj.job.formf.ISPC(1, 1, 1), 1); }
};

constexpr std::array<float, 9> Ti_Itc = {9.7595f, 7.8508f, 7.3558f, 0.5f, 1.6991f, 35.6338f, 1.9021f, 116.105f, 1.2807f};

TEST(User_Species, BuiltInCoefficientsWithOwnAnomalousTerms) {
    // "ti 0.24205 0.0 2": the table's coefficients, the user's f' and f''.
    for (const char* atom_type : {"Ti", "TI", "ti"}) {
        SCOPED_TRACE(atom_type);
        User_Species_Job t(atom_type, "ti", 2, {}, 0.24205f, 0.0f);
        EXPECT_EQ(t.cj.job.formf.ISPC(1, 1, 1), 1) << "the atom takes the user species";
        EXPECT_EQ(t.cj.job.formf.pattern[0].NSPEC, 1);
        const Species_Entry& s = t.Used();
        for (std::size_t i = 0; i < Ti_Itc.size(); ++i) EXPECT_NEAR(s.FFV[i], Ti_Itc[i], 1.0e-4) << i;
        EXPECT_FLOAT_EQ(s.Dfp, 0.24205f);
        EXPECT_FLOAT_EQ(s.Dfpp, 0.0f);
        const std::string out = t.cj.Listing();
        EXPECT_EQ(out.find("NOT FOUND"), std::string::npos) << out;
        // The scattering listing shows the coefficients taken, and the
        // species table the f' and f'' the run uses.
        EXPECT_NE(out.find("    Coefficients:   9.759500  7.850800  7.355800  0.500000"), std::string::npos) << out;
        EXPECT_EQ(out.find("   1.8070"), std::string::npos) << out;
    }
}

TEST(User_Species, LabelsMatchTheAtomsWhateverTheirCase) {
    // Type 1, own coefficients: "Ti" for atoms typed "TI" or "ti".
    const std::array<float, 9> own = {5.0f, 2.0f, 4.0f, 1.0f, 3.0f, 20.0f, 2.0f, 50.0f, 1.0f};
    for (const auto& [label, atom_type] : {std::pair{"Ti", "TI"}, std::pair{"Ti", "ti"}, std::pair{"TI", "Ti"}}) {
        SCOPED_TRACE(std::string(label) + " for " + atom_type);
        User_Species_Job t(atom_type, label, 1, own, 0.1f, 0.2f);
        ASSERT_EQ(t.cj.job.formf.ISPC(1, 1, 1), 1) << "the built-in species was used";
        const Species_Entry& s = t.Used();
        for (std::size_t i = 0; i < own.size(); ++i) EXPECT_FLOAT_EQ(s.FFV[i], own[i]) << i;
        EXPECT_FLOAT_EQ(s.Dfp, 0.1f);
        EXPECT_FLOAT_EQ(s.Dfpp, 0.2f);
    }
}

}  // namespace
}  // namespace Korvel
