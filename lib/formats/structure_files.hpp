// Every structure-file reader at once, for code written before the readers
// had a header each. Nothing in the tree includes it: include the header of
// the format you read (lcf_reader.hpp, cif_reader.hpp, shelx_reader.hpp,
// kvc_reader.hpp) or structure_records.hpp for the lines and the error
// state alone, so a change to one reader rebuilds only its own users.
#pragma once

#include "formats/cif_reader.hpp"
#include "formats/kvc_reader.hpp"
#include "formats/lcf_reader.hpp"
#include "formats/shelx_reader.hpp"
#include "formats/structure_records.hpp"
