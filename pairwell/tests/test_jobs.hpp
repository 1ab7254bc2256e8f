// Jobs of the tests: the job read from text with its pair kinds, grids and
// non-atomic parameter list.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

inline Job Read_Test_Job(const std::string& text, const char* name) {
    LTCX_Structure_Files::File_Lines_Type f;
    LTCX_Structure_Files::Get_Text_Lines(text, f, name);
    Job job;
    std::string message;
    EXPECT_TRUE(Read_LCF_Lines(job, f, message)) << message;
    EXPECT_TRUE(Set_Scattering_Factors(job, message)) << message;
    for (auto& p : job.Patterns) Make_Grid(p);
    Init_NonAtomic_Params(job);
    return job;
}

}  // namespace Pairwell
