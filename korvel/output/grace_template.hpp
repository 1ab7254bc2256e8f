// The fixed lines of the Grace project file (grace_template.cpp).
#pragma once

#include <array>

namespace Korvel::Grace_Template {

extern const std::array<const char*, 56> HEADER;
extern const std::array<const char*, 35> REGIONS;
extern const std::array<const char*, 11> GRAPH;
extern const std::array<const char*, 6> VIEW;
extern const std::array<const char*, 7> TITLE;
extern const std::array<const char*, 4> SCALES;
// Grace_File_Text addresses entries 7 and 15 by position, so the order of these lines matters.
extern const std::array<const char*, 51> X_AXIS;
extern const std::array<const char*, 51> Y_AXIS;
extern const std::array<const char*, 25> FRAME;
// Four blocks of 49 lines, one for each of the sets S0 to S3.
extern const std::array<const char*, 196> SETS;

}  // namespace Korvel::Grace_Template
