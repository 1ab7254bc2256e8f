// Numbers as text: value(sigma) texts such as ' 1.235(5)', a real in a
// field, and fractions such as '+1/2' or '(0,1/2,1/4)'.
//
// Each writer comes in two forms: one returns the whole text; the other
// stores it into the caller's text, padded with blanks or cut at the text's
// current size (its declared length). A caller text of size 0 has no
// declared length and receives the whole text.
#pragma once

#include <charconv>
#include <span>
#include <string>
#include <string_view>

#include "math/matrix.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_String_Utilities {

// value(sigma): ' 1.235(5)', '-0.50(12)', ' 123(5)'; a sigma below 1.0e-7
// gives the value alone (' 1.23450'). Positive values start with a blank so
// that columns of them line up with negative ones. A negative (or NaN or
// infinite) sigma sets ERR_String and leaves the text blank; the error state
// is not cleared on success.
void SetNum_Std(float value, float sigma, std::string& text);
std::string SetNum_Std(float value, float sigma);

// The same for a file whose fields have no width (a CIF): a value without
// a sigma keeps every figure it holds, its eight-character text where that
// reads back as the same single-precision value, else Whole_Real_Text.
std::string SetNum_Std_Whole(float value, float sigma);
// The shortest text that reads back as the same single-precision value
// ('0.388678', '-0.00385'), in fixed point unless that takes more than 16
// characters; the eight-character text of Real_To_Text where it already
// does ('1.00000').
std::string Whole_Real_Text(float value);

// Fw.d for a file read by its columns: a value too wide for its decimals
// gives up decimals, so that it keeps its w columns with a blank before it
// ("  1234567890.1" in F14.4); one too wide for Fw.0 is written in
// exponent form in the same columns (ESw.(w-8), from 12 columns up). A
// field too narrow for either takes all its w columns where the value and
// its point fit there ("1007635." in F8.2), else the exponent form with as
// many figures as fit ("-1.23457E8" in F10.2, "1.0000E8" in F8.2), and is
// all asterisks only where not even that fits. With
// `figures`, a value below 1 keeps that many significant figures: more
// decimals where they fit ("       0.00018" in F14.4), else the exponent
// form in the same columns ("      1.8E-20"), so that no small value of a
// list read by its columns is written as 0.
std::string Fixed_Field_Text(double x, int w, int d, int figures = 0);

// Fw.d of a single-precision value for a file that a free-format reader
// takes back: Fw.d where its text reads back as the very float and leaves a
// blank before it; else the fewest further decimals that read back as the
// float (a site fraction of 1/12 as 0.08333334, 1E-5 as 0.00001, a U of
// 2.5E-7 as 0.00000025), right-justified in w with at least one blank
// before it, so a value wider than its field takes the columns it needs and
// never runs into the field before it. A value whose fixed form would take
// more than 16 characters is written in exponent form (1.2E-30).
std::string Float_Field_Text(float x, int w, int d);
// The same for a double-precision value (the figures that give back the
// double; fixed point up to 24 characters).
std::string Double_Field_Text(double x, int w, int d);
// The shortest text of a single-precision value that reads back as it,
// in fixed point (with at least `d` decimals where those already give it
// back exactly as Fmt_F writes them) unless that takes more than 16
// characters: 11.2314, 0.0812012, 1.5E-30.
std::string Shortest_Float_Text(float x, int d = 0);
std::string Shortest_Double_Text(double x, int d = 0);
// The decimal a single-precision value was read from, as a double: the
// shortest text that gives back the float (5001.33 for the float
// 5001.330078). A refinement code 10 n + m split from it keeps the figures
// of m the file gave.
inline double Written_Value(float x) {
    char text[48];
    double written = x;
    const auto end = std::to_chars(text, text + sizeof text, x).ptr;
    std::from_chars(text, end, written);
    return written;
}

// A text of 40 characters whose first w (1 to 40) hold the value
// right-justified, in fixed point with as many decimals as fit, or in
// exponent form when the integer part does not fit.
std::string Real_To_Text(float value, int w);

// The value as an integer ('+2', '0', '-1'), a fraction n/d ('+1/2', '-2/3')
// with n and d up to 9 (1Dig) or 24 (2Dig), or a decimal ('+0.100',
// '-0.1000'), all within Epss.
void Get_Fraction_1Dig(float value, std::string& text);
void Get_Fraction_2Dig(float value, std::string& text);
std::string Get_Fraction_1Dig(float value);
std::string Get_Fraction_2Dig(float value);

// A translation as '(1/2,1/4,0)': the fraction texts without their '+'.
void Frac_Trans_1Dig(const LTCX_Math::Vec3<float>& v, std::string& text);
void Frac_Trans_2Dig(const LTCX_Math::Vec3<float>& v, std::string& text);
std::string Frac_Trans_1Dig(const LTCX_Math::Vec3<float>& v);
std::string Frac_Trans_2Dig(const LTCX_Math::Vec3<float>& v);

// Stores a result into a caller's text by the rule above.
inline void Put_Result(std::string& text, std::string_view result) {
    if (text.empty())
        text.assign(result);
    else
        LTCX_Text::Store_Text(text, result);
}

}  // namespace LTCX_String_Utilities
