# The editor's text rules, colouring, help texts and password digest.
corvane_test(formula_editor_tests
  SOURCES editor_text_test.cpp syntax_test.cpp lexer_test.cpp md5_test.cpp function_help_test.cpp
  LIBS corvane_formula)
