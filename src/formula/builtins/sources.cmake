target_sources(corvane_formula PRIVATE
  builtins/support.cpp builtins/registry.cpp builtins/biao.cpp builtins/math1.cpp builtins/math2.cpp
  builtins/ma.cpp builtins/ema.cpp builtins/wma.cpp builtins/hhv.cpp builtins/sum.cpp builtins/filter.cpp
  builtins/hod.cpp builtins/if.cpp builtins/streak.cpp builtins/barcount.cpp builtins/stats.cpp
  builtins/input.cpp builtins/directive.cpp builtins/zigzag.cpp builtins/drawline.cpp
  builtins/info.cpp builtins/text.cpp builtins/tfilt.cpp builtins/lfs.cpp builtins/regression.cpp builtins/sar.cpp
  builtins/peak.cpp builtins/chips.cpp builtins/findhigh.cpp)
