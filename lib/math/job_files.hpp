// The job file a name given on a command line means.
#pragma once

#include <string>
#include <string_view>

namespace LTCX_Files {

// The job file that a name given on a command line means: the name with
// `extension` added when it has no extension of its own, or when that file
// exists and the name as given does not ("x.300K" for x.300K.lcf, as kv2k
// takes a control file); else the name as given. The job's code is this
// name less its extension, so a point inside a code never ends it.
//   Job_File_Named("rutile", ".inp")       "rutile.inp"
//   Job_File_Named("rutile.300K", ".inp")  "rutile.300K.inp"  (when that exists)
//   Job_File_Named("rutile.cif", ".inp")   "rutile.cif"
std::string Job_File_Named(std::string_view given, std::string_view extension);

}  // namespace LTCX_Files
