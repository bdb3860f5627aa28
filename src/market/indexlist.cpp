/*
 * Builds the fixed list of continuous instruments from one table of 53 contract roots and their
 * variety names. It walks that table twice, so every L8 entry comes before every L9 entry, and
 * only the L9 name depends on whether the root is one of the five financial roots.
 */
#include "market/indexlist.h"

#include <string_view>

namespace corvane {
namespace {

struct Root {
  std::string_view code, variety;
};

constexpr Root kRoots[] = {
    {"IC", "中证"}, {"IF", "沪深"}, {"IH", "上证"}, {"TF", "国债"}, {"T", "长债"},   {"CF", "郑棉"},
    {"FG", "玻璃"}, {"JR", "粳稻"}, {"LR", "晚籼"}, {"MA", "甲醇"}, {"ME", "甲醇"},  {"OI", "菜油"},
    {"PM", "普麦"}, {"RI", "籼稻"}, {"RM", "菜粕"}, {"RS", "菜籽"}, {"SF", "硅铁"},  {"SM", "锰硅"},
    {"SR", "白糖"}, {"TA", "PTA"},  {"TC", "动煤"}, {"WH", "强麦"}, {"ZC", "动煤"},  {"A", "豆一"},
    {"BB", "胶板"}, {"B", "豆二"},  {"C", "玉米"},  {"CS", "淀粉"}, {"FB", "纤板"},  {"I", "铁矿"},
    {"JD", "鸡蛋"}, {"J", "焦炭"},  {"JM", "焦煤"}, {"L", "乙烯"},  {"M", "豆粕"},   {"P", "棕榈"},
    {"PP", "丙烯"}, {"V", "PVC"},   {"Y", "豆油"},  {"AG", "白银"}, {"AL", "沪铝"},  {"AU", "黄金"},
    {"BU", "沥青"}, {"CU", "沪铜"}, {"FU", "燃油"}, {"HC", "轧板"}, {"NI", "沪镍"},  {"PB", "沪铅"},
    {"RB", "螺纹"}, {"RU", "橡胶"}, {"SN", "沪锡"}, {"WR", "线材"}, {"ZN", "沪锌"},
};
// The header promises 106 entries (53 L8 plus 53 L9), so adding or removing a root stops the build
// until this count changes.
static_assert(std::size(kRoots) == 53);

// Only these five roots get "加权" on their L9 name; every other root gets "指数". For example, TL9 is
// 长债加权 and CUL9 is 沪铜指数.
bool isFinancial(std::string_view code) {
  return code == "IC" || code == "IF" || code == "IH" || code == "TF" || code == "T";
}

}  // namespace

std::vector<InstrumentRec> IndexInstrumentList() {
  std::vector<InstrumentRec> list;
  for (const Root& r : kRoots)
    list.push_back({std::string(r.code) + "L8", std::string(r.variety) + "主连"});
  for (const Root& r : kRoots)
    list.push_back({std::string(r.code) + "L9",
                    std::string(r.variety) + (isFinancial(r.code) ? "加权" : "指数")});
  return list;
}

}  // namespace corvane
