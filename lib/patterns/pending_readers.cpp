// Readers still to come: each reports that it is not built yet.
#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {
using Detail::Fail;
// The argument is turned into text and joined to the message, so PENDING(Read_Pattern_UXD) reports
// " Read_Pattern_UXD: this format is not yet supported". Nothing ties the argument to the
// enclosing function: a new stub has to repeat its own name. The stream and the pattern are not
// touched.
#define PENDING(name) Fail(" " #name ": this format is not yet supported")
void Read_Pattern_Multidetector(std::istream&, Diffraction_Pattern&, std::string_view) { PENDING(Read_Pattern_Multidetector); }
void Read_Pattern_OldMultidetector(std::istream&, Diffraction_Pattern&, std::string_view) { PENDING(Read_Pattern_OldMultidetector); }
void Read_Pattern_SigmaLines(std::istream&, Diffraction_Pattern&, std::string_view) { PENDING(Read_Pattern_SigmaLines); }
void Read_Pattern_INSTRM5(std::istream&, Diffraction_Pattern&, std::string_view) { PENDING(Read_Pattern_INSTRM5); }
void Read_Pattern_CellCounts(std::istream&, Diffraction_Pattern&, std::string_view) { PENDING(Read_Pattern_CellCounts); }
void Read_Pattern_ThreeLineHeader(std::istream&, Diffraction_Pattern&, std::string_view) { PENDING(Read_Pattern_ThreeLineHeader); }
// The optional text tells the two uses apart: Read_Pattern passes none for GSAS and a text
// starting with TOF for GSASTOF.
void Read_Pattern_GSAS(std::istream&, Diffraction_Pattern&, std::optional<std::string_view>, std::string_view) { PENDING(Read_Pattern_GSAS); }
// Read_Pattern still fills in header fields after this returns, so only the error state tells that
// no points were read.
void Read_Pattern_CIF(std::istream&, Diffraction_Pattern&, std::string_view) { PENDING(Read_Pattern_CIF); }
void Read_Pattern_UXD(std::istream&, Diffraction_Pattern&, std::string_view) { PENDING(Read_Pattern_UXD); }
void Read_Pattern_CSV(std::istream&, Diffraction_Pattern&, std::string_view) { PENDING(Read_Pattern_CSV); }
void Read_Pattern_UDF(std::istream&, Diffraction_Pattern&, std::string_view) { PENDING(Read_Pattern_UDF); }
void Read_Pattern_JCAMP(std::istream&, Diffraction_Pattern&, std::string_view) { PENDING(Read_Pattern_JCAMP); }
void Read_Pattern_XRDML(std::istream&, Diffraction_Pattern&, std::string_view) { PENDING(Read_Pattern_XRDML); }
void Read_Pattern_VariableTime(std::istream&, Diffraction_Pattern&, std::string_view) { PENDING(Read_Pattern_VariableTime); }
// No file is opened, so one already under that name stays as it is.
void Write_Pattern_INSTRM5(std::string_view, const Diffraction_Pattern&, std::span<const bool>, std::optional<float>, std::optional<float>, bool) { PENDING(Write_Pattern_INSTRM5); }
}  // namespace LTCX_Diffraction_Patterns
