// Outside programs started as argument lists in the working folder: the
// stand-in child writes down what it got and where it ran.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "spectrel/shell/shell.hpp"
#include "spectrel/tests/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using Spectrel::Testing::Fixture;

#ifdef SPECTREL_CHILD
// The stand-in's record once it has ended (it runs beside the plotter).
std::vector<std::string> Record(const fs::path& folder, std::size_t lines) {
    // Polls until the file has at least the wanted number of lines, for up to 500 waits of 10 ms,
    // about five seconds. On timeout it returns what it found, perhaps nothing, so callers check
    // the size before they index.
    std::vector<std::string> out;
    for (int t = 0; t < 500; ++t) {
        // Every attempt reads the file again from its start; without the clear, lines of an
        // earlier attempt would be counted twice.
        out.clear();
        std::ifstream in(folder / "child_record.txt");
        for (std::string l; std::getline(in, l);) out.push_back(l);
        if (out.size() >= lines) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return out;
}

struct Folder_Fixture : Fixture {
    fs::path work;
    explicit Folder_Fixture(const std::string& name) : Fixture(name) {
        // A blank and a semicolon in the folder name would split a command line handed to a shell;
        // as a plain argument or folder they must arrive unchanged.
        work = dir / "a b;c";
        fs::create_directories(work);
        s.st.working_directory = work.string() + "/";
        s.run.editor_program = SPECTREL_CHILD;
        // The tests write single entries without reading a settings section first, so the tables
        // need their full sizes here.
        s.st.version.resize(22), s.st.nb_dos_arg.resize(22), s.st.user_progr_name.resize(12);
    }
};

TEST(Programs, FileArgumentsOfADProgramAreArgumentsOfTheirOwn) {
    struct Case {
        int nb;
        const char* label;
        std::vector<const char*> chosen;
        std::vector<const char*> given;  // after the program's own file
    };
    // The label can change what is passed on: with "INEL conv" the chosen scan.dat is given as
    // scan, without its extension, while the unlabelled program gets a.dat and b.cal in full.
    const Case cases[] = {
        {0, "", {}, {}},
        {2, "", {"a.dat", "b.cal"}, {"a.dat", "b.cal"}},
        {1, "INEL conv", {"scan.dat"}, {"scan"}},
        {1, "MCMAILLE", {"scan"}, {"scan"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nb);
        Folder_Fixture f("programs_dos");
        // Program numbers start at 1 and the first ten are fixed, so program 12 is the second user
        // program: index 11 in the shared tables and 1 in the user names.
        f.s.st.version[11] = "DOS (2)", f.s.st.nb_dos_arg[11] = k.nb, f.s.st.user_progr_name[1] = k.label;
        // Choices are queued as full paths, yet the expected arguments are bare names, since the
        // files lie in the working folder.
        for (const char* c : k.chosen) f.kit.file_choices.push_back({true, (f.work / c).string()});
        Spectrel::execute(f.s, 12, SPECTREL_CHILD, "job name.kvc");
        // Two lines come before the chosen files: the folder the child ran in and the program's
        // own file, whose blank must not split it.
        const auto rec = Record(f.work, 2 + k.given.size());
        ASSERT_EQ(rec.size(), 2 + k.given.size());
        EXPECT_EQ(rec[0], "cwd:" + f.work.string());
        EXPECT_EQ(rec[1], "12:job name.kvc");
        for (std::size_t i = 0; i < k.given.size(); ++i)
            EXPECT_EQ(rec[2 + i].substr(rec[2 + i].find(':') + 1), k.given[i]);
        EXPECT_EQ(f.kit.Calls_Named("Select_Open_File").size(), k.chosen.size());
        // The list kept for a repeat holds the program, its own file and the chosen arguments,
        // hence 2 plus their number.
        EXPECT_EQ(f.s.st.redo_arguments.size(), 2 + k.given.size());
    }
}

// No file choice is queued, so the selector gives none; the function must return false and leave
// argv with the program alone.
TEST(Programs, ACancelledArgumentLeavesTheCommandWithout) {
    Folder_Fixture f("programs_cancel");
    f.s.st.version[0] = "D(1)", f.s.st.nb_dos_arg[0] = 1;
    std::vector<std::string> argv{"prog"};
    EXPECT_FALSE(Spectrel::get_dos_arguments(f.s, 1, argv));
    EXPECT_EQ(argv, std::vector<std::string>{"prog"});
}

TEST(Programs, EditFileRemembersTheKindAndStartsTheEditor) {
    Folder_Fixture f("programs_edit");
    const fs::path sub = f.work / "jobs";
    fs::create_directories(sub);
    std::ofstream(sub / "Corundum.KVC") << "t\n";
    f.kit.file_choices.push_back({true, (sub / "Corundum.KVC").string()});
    // The pattern arrives in its quotes, and Corundum.KVC still counts as the kvc kind despite its
    // capitals. The working folder moves to that of the chosen file, so the record is looked for
    // in sub and not in work.
    Spectrel::Call(f.s, "edit_file", "\"*.kvc\"");
    EXPECT_EQ(f.s.st.kvc_file, (sub / "Corundum.KVC").string());
    EXPECT_EQ(f.s.st.working_directory, sub.string() + "/");
    const auto rec = Record(sub, 2);
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[1].substr(rec[1].find(':') + 1), (sub / "Corundum.KVC").string());
    // Any file: a new name may be given (the save selector).
    f.kit.file_choices.push_back({true, (f.work / "new one.txt").string()});
    Spectrel::edit_file(f.s, "*.*");
    EXPECT_EQ(f.kit.Calls_Named("Select_Save_File").size(), 1u);
    // A blank user kind does nothing.
    Spectrel::edit_user_file(f.s, 1);
    // The count is still 1 from the call before, which shows that the blank kind opened no
    // selector.
    EXPECT_EQ(f.kit.Calls_Named("Select_Save_File").size(), 1u);
}

TEST(Programs, AChosenProgramRunsAsItIsAndAFailureIsShown) {
    Folder_Fixture f("programs_exe");
    // A copy of the stand-in, so that its record lands in the test's folder.
    fs::copy_file(SPECTREL_CHILD, f.work / "my prog");
    f.kit.file_choices.push_back({true, (f.work / "my prog").string()});
    Spectrel::select_exe_file_to_run(f.s, "\"exe\"");
    // One line is enough here, as the program is started without a file.
    EXPECT_EQ(Record(f.work, 1).size(), 1u);
    EXPECT_EQ(f.s.st.working_directory, f.work.string() + "/");
    // The path names nothing that exists, so the start must fail, and the box has to show this
    // very path.
    f.s.run.terminal_program = (f.dir / "no terminal").string();
    Spectrel::open_dos_window(f.s);
    const auto boxes = f.kit.Calls_Named("Show_Message_Box");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Program can not be launched : Is " + f.s.run.terminal_program), std::string::npos);
}
#endif

}  // namespace
