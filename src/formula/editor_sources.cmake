# What the formula editor, the parameter windows and the notes window call:
# text rules, colouring, help texts and the password digest; and the finance
# record a host supplies for futures.
target_sources(corvane_formula PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/editor_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/syntax.cpp
  ${CMAKE_CURRENT_LIST_DIR}/md5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/function_help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/futures_info.cpp)
