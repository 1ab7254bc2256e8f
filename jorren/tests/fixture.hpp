// A scratch folder with a Jorren state on the recording kit.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "crystal/cell.hpp"
#include "jorren/jorren.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace Jorren_Test {

namespace fs = std::filesystem;

// exp(-r^2 / 2) about the middle of a 10 A cubic cell of n points an edge
// (r in A): the level 0.5 lies on the sphere r = sqrt(2 ln 2).
inline void Fill_Sphere_Map(Jorren::Jorren_State& s, int n) {
    Jorren::Fourier_Map& m = s.map;
    m.nx = m.ny = m.nz = n;
    ASSERT_TRUE(Jorren::Allocate_Map_Arrays(s));
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const double x = 10.0 * (double(i) / n - 0.5), y = 10.0 * (double(j) / n - 0.5),
                             z = 10.0 * (double(k) / n - 0.5);
                m.rho[std::size_t(i + n * (j + n * k))] = float(std::exp(-(x * x + y * y + z * z) / 2));
            }
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, m.cell));
}

class Scratch : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = fs::current_path();
        std::random_device rd;
        dir = LTCX_Testing::Process_Scratch() / ("jorren_test_" + std::to_string(rd()));
        fs::create_directories(dir);
        fs::current_path(dir);
        s.settings.home = dir.string();
        Jorren::Init_Input_Data(s);
    }
    void TearDown() override {
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static void Write(const fs::path& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
    static std::string Read(const fs::path& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream t;
        t << in.rdbuf();
        return t.str();
    }
    // Texts of the "Error Message" boxes shown so far.
    std::vector<std::string> Errors() const {
        std::vector<std::string> r;
        for (const std::string& c : kit.Calls_Named("Show_Message_Box"))
            if (c.find("Error Message") != std::string::npos) r.push_back(c);
        return r;
    }
    fs::path dir;
    LTCX_UI::Recording_Kit kit;
    Jorren::Jorren_State s{kit};

  private:
    fs::path old_;
};

}  // namespace Jorren_Test
