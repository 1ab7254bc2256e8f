// The range-limit and linear-restraint pages of the restraints dialog: the
// refined parameters offered by name, rows added, typed, refused and
// stored, and the saved file read back.
#include "codes/refinement_code.hpp"
#include "control_file/compare_states.hpp"
#include "tabrell/tests/fixture.hpp"

namespace Tabrell::Testing {
namespace {

using Edit = Recording_Kit::Form_Edit;

Recording_Kit::Form_Step Changed(int form, int id, const std::string& value) {
    return {{{form, id, value}}, {Form_Message_Kind::Field_Changed, form, id, id}};
}

class Limits_Test : public Editor_Test {
  protected:
    // The name the dialog offers for the refined parameter of `code`.
    std::string Name_Of(const float* code) {
        const Param_Name_List l = Build_Name_Lists(*e.job);
        for (const Param_Entry& p : l.walk)
            if (p.code == code) return p.name;
        ADD_FAILURE() << "no such code";
        return "";
    }
    std::string Korvel_Source(const std::string& rel) {
        const std::filesystem::path src = std::filesystem::path(KORVEL_SOURCE_ROOT) / rel;
        std::filesystem::copy_file(src, folder.Path() / src.filename(), std::filesystem::copy_options::overwrite_existing);
        return Here(src.filename().string());
    }
};

TEST_F(Limits_Test, AFileOfLimitsClosedUnchanged) {
    ASSERT_TRUE(Read_Control_File(e, Korvel_Source("korvel/control_file/phase/tests/data/anneal_limits.kvc")));
    Editor before(kit);
    ASSERT_TRUE(Read_Control_File(before, Here("anneal_limits.kvc")));
    kit.form_steps = {Button(139, 1)};
    Restraints_Dialog(e);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_TRUE(Korvel::Compare_Job_States(*e.job, *before.job).empty());
}

}  // namespace
}  // namespace Tabrell::Testing
