// The catalogue texts of the three default panes (MA, VOL, MACD), shared by the
// session benchmarks.
#pragma once

#include <string>
#include <string_view>

#include "common/paths.h"
#include "formula/catalogue.h"

namespace corvane {

// The catalogue texts of the three default panes, line by line as the program has them.
class DefaultPanes final : public FormulaCatalogue {
 public:
  std::string GetStr(std::string_view name) const override {
    const std::string n = toUpperAscii(name);
    if (n == "MA")
      return "TECHNAME:=MA;\r\nTECHTITLE:=均线;\r\nDRAWK:=TRUE;\r\nM1:=INPUT(2,1000,5,5);\r\n"
             "M2:=INPUT(2,1000,10,10);\r\nM3:=INPUT(2,1000,20,20);\r\nM4:=INPUT(2,1000,30,30);\r\n"
             "M5:=INPUT(2,1000,60,60);\r\nMA1:MA(CLOSE,M1);\r\nMA2:MA(CLOSE,M2);\r\nMA3:MA(CLOSE,M3);\r\n"
             "MA4:MA(CLOSE,M4);\r\nMA5:MA(CLOSE,M5);\r\n";
    if (n == "VOL")
      return "TECHNAME:=VOL;\r\nTECHTITLE:=成交量;\r\nDRAWK:=FALSE;\r\nM1:=INPUT(2,500,5,5);\r\n"
             "M2:=INPUT(2,500,10,10);\r\nVOLUME:VOL,VOLSTICK;\r\nMAVOL1:MA(VOLUME,M1);\r\n"
             "MAVOL2:MA(VOLUME,M2);\r\n";
    if (n == "MACD")
      return "TECHNAME:=MACD;\r\nTECHTITLE:=平滑异同平均;\r\nDRAWK:=FALSE;\r\n"
             "SHORT:=INPUT(2,200,12,12,'Param日快线移动平均');\r\nLONG:=INPUT(2,200,26,26,'Param日慢线移动平均');\r\n"
             "MID:=INPUT(2,200,9,9,'Param日移动平均');\r\nDIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\n"
             "DEA:EMA(DIF,MID);\r\nMACD:(DIF-DEA)*2,COLORSTICK;\r\n0,LINEDOT,COLORWHITE;\r\n";
    return {};
  }
};

}  // namespace corvane
