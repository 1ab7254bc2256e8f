// The viewers, the PDF reader and the browser on the recording kit, with a
// stand-in program that records how it was started: quoted and unquoted
// paths, an argument with blanks kept whole, the CIF of the control file,
// the documents' two folders, the browser's keys, and the messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

namespace fs = std::filesystem;
using Testing::Fixture;
using ::testing::HasSubstr;

using Testing::Slurp;

struct Viewers {
    Fixture f;
    fs::path work, program;
    explicit Viewers(const std::string& name) : f(name) {
        work = f.dir / "work";
        fs::create_directories(work);
        fs::create_directories(f.dir / "my viewers");
        program = f.dir / "my viewers" / "view er";
        fs::copy_file(SPECTREL_CHILD, program);
        f.s.st.working_directory = work.string() + "/";
    }
    // The argument the stand-in got, once it has written its record.
    std::string Argument() {
        const fs::path rec = work / "child_record.txt";
        for (int k = 0; k < 200 && !fs::exists(rec); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::istringstream in(Slurp(rec));
        std::string cwd, arg;
        std::getline(in, cwd), std::getline(in, arg);
        fs::remove(rec);
        return arg.substr(arg.find(':') + 1);
    }
};

TEST(Viewers, PathsQuotedOrNotAndTheArgumentWhole) {
    Viewers v("viewers_paths");
    Spectrel_Params& st = v.f.s.st;
    const std::string picked = (v.work / "plot one.ps").string();
    for (const std::string& path : {v.program.string(), "\"" + v.program.string() + "\"", "'" + v.program.string() + "'"}) {
        st.viewer_paths[1] = path;
        st.kind_file_names[1].clear();
        v.f.kit.file_choices = {LTCX_UI::File_Choice{true, picked}};
        run_viewer(v.f.s, "POSTSCRIPT");
        EXPECT_EQ(v.Argument(), picked) << path;
        EXPECT_EQ(st.file_name, picked);
    }
    // A quote at the front only: tested as it stands, and missing.
    st.viewer_paths[1] = "\"" + v.program.string();
    run_viewer(v.f.s, "POSTSCRIPT");
    EXPECT_THAT(v.f.Boxes().back(), HasSubstr(st.viewer_paths[1] + " doesn't exist !"));
    st.viewer_paths[2].clear();
    run_viewer(v.f.s, "PDF");
    EXPECT_THAT(v.f.Boxes().back(), HasSubstr(" Please define a PDF viewer in the Spectrel.set file!"));
    run_pdf_reader(v.f.s, "spectrel.pdf");
    EXPECT_THAT(v.f.Boxes().back(), HasSubstr("spectrel.pdf doesn't exist !"));
    // The export viewer on the exported file, after Yes in its question.
    st.viewer_paths[3] = v.program.string();
    st.file_name = (v.work / "plot.bmp").string();
    LTCX_UI::Recording_Kit::Form_Step yes;
    yes.message.kind = LTCX_UI::Form_Message_Kind::Push_Button, yes.message.form = 4000, yes.message.value1 = 3;
    v.f.kit.form_steps.push_back(yes);
    launch_appli(v.f.s, "BMP");
    EXPECT_EQ(v.Argument(), st.file_name);
    LTCX_UI::Recording_Kit::Form_Step no = yes;
    no.message.value1 = 4;
    v.f.kit.form_steps.push_back(no);
    launch_appli(v.f.s, "EPS");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(v.work / "child_record.txt"));
}

TEST(Viewers, TheCifOfTheControlFileDocumentsAndTheBrowser) {
    Viewers v("viewers_cif");
    Spectrel_Params& st = v.f.s.st;
    st.viewer_paths[5] = v.program.string();
    st.kvc_file = (v.f.dir / "run.2" / "nacl.kvc").string();
    run_viewer(v.f.s, "CIF");
    EXPECT_EQ(v.Argument(), (v.f.dir / "run.2" / "nacl.CIF").string());
    // Documents: docs first, then tutorials.
    st.korvel_env_defined = true;
    st.korvel_directory = v.f.dir.string();
    st.viewer_paths[2] = v.program.string();
    fs::create_directories(v.f.dir / "tutorials");
    std::ofstream(v.f.dir / "tutorials" / "TOF_korvel.pdf") << "%PDF";
    run_pdf_reader(v.f.s, "TOF_korvel.pdf");
    EXPECT_EQ(v.Argument(), (v.f.dir / "tutorials" / "TOF_korvel.pdf").string());
    // The browser: a document key, a key of the table, any other text as it is.
    st.viewer_paths[0].clear();
    launch_browser(v.f.s, "kvs");
    EXPECT_THAT(v.f.Boxes().back(), HasSubstr(" No browser defined in the Spectrel.Set file!"));
    st.viewer_paths[0] = v.program.string();
    launch_browser(v.f.s, "kv_frame.htm");
    EXPECT_EQ(v.Argument(), (v.f.dir / "docs" / "kv_frame.htm").string());
    launch_browser(v.f.s, "ccp14");
    EXPECT_THAT(v.Argument(), HasSubstr("ccp14"));
    launch_browser(v.f.s, "  KVS  ");
    EXPECT_EQ(v.Argument(), "KVS");
}

}  // namespace
}  // namespace Spectrel
