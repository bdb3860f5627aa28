// The formula tab bar along the bottom of the chart (TGP::Tabs()), kTabHeight
// pixels high (layout.h): the group tabs "指标", "全部" and "高级", then the
// formulas of the selected group (0 the chart's main list, 1 every formula, 2
// the advanced ones). Shown while the tab bar option is on.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvane {

class TabBar {
 public:
  TabBar() { rebuild(); }
  TabBar(const TabBar&) = delete;
  TabBar& operator=(const TabBar&) = delete;

  // The tabs, left to right: the three group tabs, then the group's formulas.
  const std::vector<std::string>& List() const { return list_; }
  int Group() const { return group_; }
  // Selecting a group other than the selected one rebuilds the list and
  // tells OnChanged; false when it was already selected or out of range.
  bool SelectGroup(int group);
  // The formula names of the "全部" and "高级" groups (the built-in catalogue's
  // lists when the chart was made without a catalogue of its own).
  void SetGroups(std::vector<std::string> all, std::vector<std::string> advanced);
  // The formula names of the "指标" group (the chart's main formula list).
  void SetMainGroup(std::vector<std::string> main);

  // The shown tabs changed (the chart redraws).
  std::function<void()> OnChanged;

 private:
  // The list again, from the selected group.
  void rebuild();

  int group_ = 0;
  std::vector<std::string> list_;
  std::vector<std::string> main_, all_, advanced_;
};

}  // namespace corvane
