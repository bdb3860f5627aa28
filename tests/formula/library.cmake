# The catalogue, the indicator data files, the formula store and the tools that use them.
corvane_test(formula_library_tests
  SOURCES library_fixture.cpp formula_fixture.cpp funcstr_test.cpp indicator_data_test.cpp
          formula_store_test.cpp library_tool_test.cpp compiled_line_test.cpp
  LIBS corvane_formula)
