#pragma once
// Numbers in a PDF's contents: at most two decimals, no trailing zeros, no
// point without decimals ("28", "565.4", "-7.46"). A page of a report
// writes thousands of them, so they are made without a text conversion
// where the value allows.
#include <string>

namespace host::report::detail {

// `value` rounded to hundredths as std::to_chars rounds with two decimals
// (the double's exact value, halves to even); under half a hundredth from
// zero is "0".
void pdf_number(std::string& out, double value);
// `value` hundredths ("-0.05" for -5).
void pdf_hundredths(std::string& out, long long value);

}  // namespace host::report::detail
