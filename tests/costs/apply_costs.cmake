# Run by CTest (see CMakeLists.txt here): sets the COST of every test the
# table MORVICK_TEST_COSTS gives seconds for.  A cost line is
# "<seconds> <test name>"; "split ..." lines and "#" comments are read by
# others.
file(STRINGS "${MORVICK_TEST_COSTS}" morvick_cost_lines REGEX "^[0-9]")
foreach(morvick_cost_line IN LISTS morvick_cost_lines)
  if(morvick_cost_line MATCHES "^([0-9.]+) +([^ ]+)$")
    set_tests_properties("${CMAKE_MATCH_2}" PROPERTIES COST "${CMAKE_MATCH_1}")
  endif()
endforeach()
