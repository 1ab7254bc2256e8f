// Buffer files through the open-buffer command, and reflection files.
#include <gtest/gtest.h>

#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using Step = LTCX_UI::Recording_Kit::Form_Step;

// Builds one scripted form answer: an edit entry of "1", then a push-button message for form 3501
// with value 1. Each buffer load below consumes one file choice and one such step, so both are
// queued before the command runs.
Step Data_Format_One() {
    Step st;
    st.edits.push_back({0, 201, "1"});
    st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    st.message.form = 3501;
    st.message.value1 = 1;
    return st;
}

TEST(List_Files, BufferFileLoadsItsNamesFromItsFolder) {
    Fixture f("buffer");
    f.Fake("dessin");
    f.Write("a.xy", "10 1\n11 2\n");
    f.Write("b.xy", "10 3\n11 4\n");
    // Only the first word of a line names a file, quotes are dropped, and the ! line is skipped.
    // The dashes stand before c.xy, which this test never writes, and the count expected below
    // stays at 2.
    const std::string buf = f.Write("run.buf", "TITLE: run 7\n! a comment\na.xy  ignored\n\"b.xy\"\n----\nc.xy\n");
    f.kit.file_choices.push_back({true, buf});
    f.kit.form_steps.push_back(Data_Format_One());
    rw_control(f.s, 110);
    EXPECT_EQ(f.s.st.nb_patterns, 2);
    // The title is the text right after the colon, its blank included.
    EXPECT_EQ(f.s.st.main_title, " run 7");
    EXPECT_EQ(f.s.st.Y[1], (std::vector<float>{3, 4}));
    EXPECT_FALSE(f.s.st.list_read);
    // The second of three cannot be read: the first stays, nothing after it.
    f.Write("bad.xy", "10 x\n");
    const std::string buf2 = f.Write("two.buf", "a.xy\nbad.xy\nb.xy\n");
    f.kit.file_choices.push_back({true, buf2});
    f.kit.form_steps.push_back(Data_Format_One());
    rw_control(f.s, 110);
    // The second buffer replaces the first one's patterns: added to them, a.xy would make the
    // count 3. Slot index 1, which held b.xy, must end up empty.
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    EXPECT_TRUE(f.s.st.X[1].empty());
}

TEST(List_Files, ReflectionsFileGivesTicksAndLabels) {
    Fixture f("reflections");
    f.Fake("dessin");
    // Set_Slot counts slots from 1 while X and Y are indexed from 0, so this fills X[0] and the
    // reflections are expected in X[1].
    Set_Slot(f.s, 1, {10, 20}, {1, 1});
    f.s.st.nb_patterns = f.s.st.nb_plotted = 1;
    const std::string file = f.Write("r.txt", "! list\n 21.5    (1 0 0)\n 30.25\n");
    f.kit.file_choices.push_back({true, file});
    open_reflections_file(f.s);
    ASSERT_TRUE(f.s.st.read_ok);
    EXPECT_EQ(f.s.st.X[1], (std::vector<float>{21.5f, 30.25f}));
    EXPECT_EQ(f.s.st.H_ref[0].hkl_label, "(1 0 0)");
    // A line without a label still gets its entry, with an empty text, so labels and positions
    // keep the same index.
    EXPECT_EQ(f.s.st.H_ref[1].hkl_label, "");
    EXPECT_NE(f.kit.Calls_Named("Select_Open_File").at(0).find("Reflection file|*.txt|"), std::string::npos);
    f.s.st.file_name = f.Write("bad.txt", "21.5 a\nx (1 1 1)\n");
    read_reflections_file(f.s);
    EXPECT_FALSE(f.s.st.read_ok);
    EXPECT_NE(f.Boxes().back().find("line 2"), std::string::npos);
}

}  // namespace
}  // namespace Spectrel
