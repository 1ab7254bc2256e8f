// A scratch folder to run the program in, with the console captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fourier/fourier_job.hpp"
#include "messages_console/messages_console.hpp"
#include "math/tests/process_scratch.hpp"

namespace Fourier_Test {

class Scratch : public ::testing::Test {
protected:
    void SetUp() override {
        // The working folder belongs to the whole process, so the old one is kept for TearDown,
        // and the relative names given to Write, Read and Exists resolve inside dir_.
        old_ = std::filesystem::current_path();
        std::random_device rd;
        dir_ = LTCX_Testing::Process_Scratch() / ("fourier_test_" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        auto& con = LTCX_Messages_Console::Console();
        // Copied before the pointers below change, so TearDown can put back the streams that were
        // there.
        saved_ = con;
        con.out = &console_;
        con.in = &input_;
        con.no_wait = true;
    }
    void TearDown() override {
        // The shared console must let go of console_ and input_ before they die with the fixture.
        LTCX_Messages_Console::Console() = saved_;
        std::filesystem::current_path(old_);
        // The folder is left before it is removed, since some systems refuse to delete the current
        // one; with ec a failed removal does not throw.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program opens it.
    static void Write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
    // A missing file reads as "", just like an empty one; Exists tells them apart.
    static std::string Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool Exists(const std::string& name) { return std::filesystem::exists(name); }
    int Main(std::vector<std::string> args) { return Fourier::FOURIER_MAIN(args); }
    // A job read from directive text, up to and including the reflections.
    Fourier::Fourier_Job_Type Job_From(const std::string& inp, bool through_reflections = true) {
        Fourier::Fourier_Job_Type job;
        Fourier::Init_Fourier_Job(job);
        job.input_name = "t.inp";
        std::istringstream in(inp);
        // "a\nb\n" gives two lines, and empty text gives none.
        for (std::string line; std::getline(in, line);) job.input_lines.push_back(line);
        Fourier::Read_Fourier_Input(job);
        // After a directive error the job comes back as it stands, with error set and no
        // reflections read.
        if (through_reflections && !job.error) Fourier::Read_Reflections_Atoms(job);
        return job;
    }
    std::ostringstream console_;
    std::istringstream input_;

private:
    std::filesystem::path old_, dir_;
    LTCX_Messages_Console::Console_Streams saved_{};
};

}  // namespace Fourier_Test
