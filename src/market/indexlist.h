// The main-contract (L8) and index (L9) instruments every installation knows.
#pragma once

#include <vector>

#include "market/instruments.h"

namespace corvane {

// 106 entries: the 53 roots + "L8" (name: variety + "主连"), then the same roots + "L9"
// (variety + "加权" for IC, IF, IH, TF, T, variety + "指数" for the others).
std::vector<InstrumentRec> IndexInstrumentList();

}  // namespace corvane
