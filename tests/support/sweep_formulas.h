// Trading formulas the sweep's engine and window tests both run.
#pragma once

namespace corvane::testing {

// EXIST fails at every bar when N is below 1.
inline constexpr const char* kExistN =
    "N:=INPUT(0,5,1,1);\n"
    "B:=EXIST(C>REF(C,1),N) AND C>O;\n"
    "S:=C<O;\n";

// The zigzag's last leg moves with every new bar: it looks ahead, so it is rerun
// at every bar (slow enough to watch a single set's progress).
inline constexpr const char* kZigTurns =
    "N:=INPUT(1,50,3,3);\n"
    "Z:=ZIG(3,N);\n"
    "B:=Z>REF(Z,1) AND REF(Z,1)<REF(Z,2);\n"
    "S:=Z<REF(Z,1) AND REF(Z,1)>REF(Z,2);\n";

}  // namespace corvane::testing
