# The formula windows (editor with QScintilla, parameter and notes windows,
# formula tree) and the chart's own pop-up menu with its pane commands.
find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6 REQUIRED)
find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h
          PATHS /usr/include/x86_64-linux-gnu/qt6 /usr/include/qt6 PATH_SUFFIXES qt6 REQUIRED)
target_sources(corvane_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/formula_lexer.cpp ${CMAKE_CURRENT_LIST_DIR}/formula_lexer.h
  ${CMAKE_CURRENT_LIST_DIR}/formula_editor.cpp ${CMAKE_CURRENT_LIST_DIR}/formula_editor.h
  ${CMAKE_CURRENT_LIST_DIR}/formula_windows.cpp ${CMAKE_CURRENT_LIST_DIR}/formula_windows.h
  ${CMAKE_CURRENT_LIST_DIR}/formula_tree.cpp ${CMAKE_CURRENT_LIST_DIR}/formula_tree.h
  ${CMAKE_CURRENT_LIST_DIR}/chart_commands.cpp ${CMAKE_CURRENT_LIST_DIR}/chart_commands.h)
target_include_directories(corvane_app PUBLIC ${QSCINTILLA_INCLUDE_DIR})
target_link_libraries(corvane_app PUBLIC ${QSCINTILLA_LIBRARY} corvane_chart)
