corvane_test(formula_builtins2_tests
  SOURCES builtins2_test.cpp patterns_test.cpp formula_fixture.cpp
  LIBS corvane_formula)
