# Reading tests/costs/test_costs.txt, at configure time (tests/fuzz) and
# when CTest lists the tests (tests/gtest_suites_add.cmake).  Seconds are
# counted in hundredths, as math() counts in integers.

# morvick_hundredths(<seconds> <var>): "12.3" as 1230 in <var>.
function(morvick_hundredths seconds var)
  string(REGEX MATCH "^([0-9]*)\\.?([0-9]?)([0-9]?)" ignored "${seconds}")
  math(EXPR value "0${CMAKE_MATCH_1} * 100 + 0${CMAKE_MATCH_2} * 10 + 0${CMAKE_MATCH_3}")
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

# morvick_seconds(<hundredths> <var>): 1230 as "12.30" in <var>.
function(morvick_seconds hundredths var)
  math(EXPR whole "${hundredths} / 100")
  math(EXPR rest "${hundredths} % 100")
  if(rest LESS 10)
    set(rest "0${rest}")
  endif()
  set(${var} "${whole}.${rest}" PARENT_SCOPE)
endfunction()

# morvick_read_test_costs(<table> <label>): from the table, in the
# caller's scope, group_hundredths (its "group" line, 0 without one),
# parts_<test> (its "split" lines) and cost_<test> in hundredths for every
# "<seconds> <test>" line of a test labelled <label> (<label>.<...>).
macro(morvick_read_test_costs table label)
  set(group_hundredths 0)
  file(STRINGS "${table}" morvick_table_lines REGEX "^(split |group |[0-9])")
  foreach(morvick_table_line IN LISTS morvick_table_lines)
    if(morvick_table_line MATCHES "^split +([^ ]+) +([0-9]+)$")
      set(parts_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    elseif(morvick_table_line MATCHES "^group +([0-9.]+)$")
      morvick_hundredths("${CMAKE_MATCH_1}" group_hundredths)
    elseif(morvick_table_line MATCHES "^([0-9.]+) +(${label}\\.[^ ]+)$")
      morvick_hundredths("${CMAKE_MATCH_1}" cost_${CMAKE_MATCH_2})
    endif()
  endforeach()
endmacro()
