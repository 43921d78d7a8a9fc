// The operator and comparison built-ins: arithmetic with exact 32-bit
// integers as long as they fit, bit operators, text joins and searches,
// emptiness, and the comparisons of texts, names, dates, numbers and any
// values.
#pragma once

namespace ql::script {

// Built-in numbers of the operators.
enum : unsigned {
  BI_JOIN = 62, BI_JOINSPACE = 63, BI_CONTAINS = 64, BI_DIV = 65, BI_DIVIDE = 66, BI_NUMEQ = 67,
  BI_ISIN = 68, BI_MINUS = 69, BI_NOT = 70, BI_MOD = 71, BI_PLUS = 72, BI_TIMES = 73, BI_POWER = 84,
  BI_INCREMENT = 163, BI_DECREMENT = 164, BI_NUMLT2 = 184, BI_ISNOTIN = 190,
  BI_TEXTEQ = 193, BI_ANYEQ = 194, BI_DATEEQ = 195, BI_NAMEEQ = 196,
  BI_TEXTNE = 197, BI_ANYNE = 198, BI_DATENE = 199, BI_NAMENE = 200,
  BI_TEXTLT = 201, BI_NUMLT = 202, BI_DATELT = 203, BI_NAMELT = 204,
  BI_TEXTLE = 205, BI_NUMLE = 206, BI_DATELE = 207, BI_NAMELE = 208,
  BI_ANYLT = 171, BI_ANYLE = 172, BI_EMPTY = 210, BI_NOTEMPTY = 211, BI_LOOPINT = 235, BI_LOOPNUM = 236,
  BI_BITAND = 365, BI_BITOR = 366, BI_BITNOT = 367, BI_SHL = 368, BI_SHR = 369, BI_BITXOR = 370,
};

// Installs the operators in the built-in table.
void installOperators();

}  // namespace ql::script
