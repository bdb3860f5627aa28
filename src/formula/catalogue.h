// Where formula references (MACD.DEA, MACD(12,26,9)) and TGS::Get find the
// texts of the built-in indicator formulas.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

class FormulaCatalogue {
 public:
  virtual ~FormulaCatalogue() = default;
  // The text of the formula `name` (any case), or an empty text.
  virtual std::string GetStr(std::string_view name) const = 0;
};

// The catalogue a TGS uses unless it was given one (none at first).
void setDefaultCatalogue(const FormulaCatalogue* catalogue);
const FormulaCatalogue* defaultCatalogue();

}  // namespace corvane
