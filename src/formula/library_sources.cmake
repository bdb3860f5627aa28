# The built-in catalogue, the indicator data files and the formula store.
target_sources(corvane_formula PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/funcstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indicator_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formula_store.cpp)
# Every program that links the library gets the catalogue's start-up registration.
target_link_options(corvane_formula INTERFACE "LINKER:--undefined=corvane_builtin_catalogue_anchor")
