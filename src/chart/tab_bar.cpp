// TabBar: the formula groups of the chart's tab bar.
#include "chart/tab_bar.h"


namespace corvane {

// Group 1 lists every formula, group 2 the advanced ones and any other value the main list; the
// three group tabs always come first, so the list is never shorter than three and a formula's tab
// index is its group position plus three.
void TabBar::rebuild() {
  const std::vector<std::string>& group = group_ == 1 ? all_ : group_ == 2 ? advanced_ : main_;
  list_ = {"指标", "全部", "高级"};
  list_.insert(list_.end(), group.begin(), group.end());
}

bool TabBar::SelectGroup(int group) {
  if (group < 0 || group > 2 || group == group_) return false;
  group_ = group;
  rebuild();
  if (OnChanged) OnChanged();
  return true;
}

// Both setters rebuild the shown list from the current group but do not call OnChanged, so the
// chart is not redrawn by them.
void TabBar::SetGroups(std::vector<std::string> all, std::vector<std::string> advanced) {
  all_ = std::move(all);
  advanced_ = std::move(advanced);
  rebuild();
}

void TabBar::SetMainGroup(std::vector<std::string> main) {
  main_ = std::move(main);
  rebuild();
}

}  // namespace corvane
