# Run by CTest (see gtest_suites.cmake): lists the test suites of the
# program MORVICK_PROGRAM and adds its CTest tests.  The list is written to
# MORVICK_TESTS_FILE and reused while it is newer than the program, this
# script (and costs/table.cmake, which reads the table), the file that
# includes it and MORVICK_TEST_COSTS.
#
# A program that cannot list its tests becomes one failing test that shows
# why.  Each test fails unless GoogleTest runs exactly the enabled tests of
# the listing it was made from, and writes its results as XML to
# MORVICK_RESULTS_DIR/<test>.xml ("/" in the name read as "_").
# - Suites the table MORVICK_TEST_COSTS gives fewer seconds than its
#   "group <seconds>" line are gathered, in listing order, into tests of
#   about that many seconds, <label>.<First>+<n>: the suite <First> and the
#   n suites after it, each named in the filter.
# - A longer suite, or one the table has no seconds for, is a test of its
#   own, <label>.<Suite>.
# - A suite named in a "split" line becomes that many tests
#   <label>.<Suite>.part<i>: its enabled tests in listing order, dealt out
#   in turn, so every test runs in exactly one part.

include("${CMAKE_CURRENT_LIST_DIR}/costs/table.cmake")

# morvick_other_counts(<count> <var>): a regular expression (alternatives,
# for a group) that matches every decimal count but <count>: longer and
# shorter numbers, and those of its length that differ from it in a digit.
function(morvick_other_counts count var)
  string(LENGTH "${count}" length)
  math(EXPR longer "${length} + 1")
  string(REPEAT "[0-9]" ${longer} alternatives)
  string(APPEND alternatives "[0-9]*")
  math(EXPR last "${length} - 1")
  foreach(i RANGE 0 ${last})
    if(i GREATER 0)
      string(REPEAT "[0-9]" ${i} shorter)
      string(APPEND alternatives "|${shorter}")
    endif()
    string(SUBSTRING "${count}" 0 ${i} same)
    string(SUBSTRING "${count}" ${i} 1 digit)
    string(REPLACE "${digit}" "" others "0123456789")
    math(EXPR after "${last} - ${i}")
    string(REPEAT "[0-9]" ${after} rest)
    string(APPEND alternatives "|${same}[${others}]${rest}")
  endforeach()
  set(${var} "${alternatives}" PARENT_SCOPE)
endfunction()

set(program "${MORVICK_PROGRAM}")
set(label "${MORVICK_LABEL}")
set(tests_file "${MORVICK_TESTS_FILE}")

if(NOT EXISTS "${program}")
  add_test("${label}.NOT_BUILT" "${label}.NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${tests_file}" OR
   NOT "${tests_file}" IS_NEWER_THAN "${program}" OR
   NOT "${tests_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}" OR
   NOT "${tests_file}" IS_NEWER_THAN "${CMAKE_PARENT_LIST_FILE}" OR
   NOT "${tests_file}" IS_NEWER_THAN "${MORVICK_TEST_COSTS}" OR
   NOT "${tests_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_DIR}/costs/table.cmake")
  execute_process(COMMAND "${program}" --gtest_list_tests
                  WORKING_DIRECTORY "${MORVICK_WORKING_DIR}"
                  TIMEOUT 120
                  RESULT_VARIABLE result
                  OUTPUT_VARIABLE listing
                  ERROR_VARIABLE listing_errors)
  set(content "")
  if(NOT result EQUAL 0)
    string(APPEND content
           "add_test([==[${label}.LIST_TESTS]==] [==[${program}]==] --gtest_list_tests)\n")
    string(APPEND content "set_tests_properties([==[${label}.LIST_TESTS]==] PROPERTIES "
                          "LABELS [==[${label}]==] WORKING_DIRECTORY [==[${MORVICK_WORKING_DIR}]==])\n")
  else()
    # Suite lines start in the first column and end in "." (a comment may
    # follow); test lines are indented.  Semicolons and brackets would act
    # as list syntax here: the names hold none of them.
    string(REGEX REPLACE "[][;]" "_" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites "")
    set(suite "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set(enabled_${suite} 0)
        set(tests_${suite} "")
      elseif(suite AND line MATCHES "^  ([^ ]+)")
        set(test "${CMAKE_MATCH_1}")
        if(NOT suite MATCHES "(^|/)DISABLED_" AND NOT test MATCHES "^DISABLED_")
          math(EXPR enabled_${suite} "${enabled_${suite}} + 1")
          list(APPEND tests_${suite} "${suite}.${test}")
        endif()
      endif()
    endforeach()
    morvick_read_test_costs("${MORVICK_TEST_COSTS}" "${label}")
    # add_suite_test(<name> <filter> <enabled tests> <cost>): one CTest
    # test; it fails unless GoogleTest runs exactly the enabled tests listed
    # (a suite gone from the program is not passed over in silence).  Its
    # results file is named after it, "/" read as "_".
    macro(add_suite_test name filter enabled cost)
      string(REPLACE "/" "_" results_name "${name}")
      string(APPEND content
             "add_test([==[${name}]==] [==[${program}]==] [==[--gtest_filter=${filter}]==] "
             "[==[--gtest_output=xml:${MORVICK_RESULTS_DIR}/${results_name}.xml]==])\n")
      string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES "
                            "LABELS [==[${label}]==] WORKING_DIRECTORY [==[${MORVICK_WORKING_DIR}]==]")
      if(${enabled} GREATER 0)
        morvick_other_counts("${enabled}" others)
        string(APPEND content " FAIL_REGULAR_EXPRESSION [==[Running (${others}) tests? from]==]")
      endif()
      if(NOT "${cost}" STREQUAL "")
        string(APPEND content " COST ${cost}")
      endif()
      string(APPEND content ")\n")
    endmacro()
    # The suites gathered so far into one test, their tests and hundredths.
    set(group "")
    set(group_enabled 0)
    set(group_cost 0)
    macro(add_group_test)
      list(LENGTH group group_size)
      if(group_size EQUAL 1)
        add_suite_test("${label}.${group}" "${group}.*" "${group_enabled}" "")
      elseif(group_size GREATER 1)
        list(GET group 0 first)
        math(EXPR more "${group_size} - 1")
        list(JOIN group ".*:" filter)
        morvick_seconds("${group_cost}" seconds)
        add_suite_test("${label}.${first}+${more}" "${filter}.*" "${group_enabled}" "${seconds}")
      endif()
      set(group "")
      set(group_enabled 0)
      set(group_cost 0)
    endmacro()
    foreach(suite IN LISTS suites)
      set(name "${label}.${suite}")
      set(parts 1)
      if(DEFINED parts_${name})
        set(parts "${parts_${name}}")
      endif()
      if(parts GREATER enabled_${suite})
        set(parts "${enabled_${suite}}")
      endif()
      if(parts LESS 2)
        # A suite the table has no seconds for (a new one) runs alone until a
        # run measures it; so does one that takes a group's time alone.
        if(group_hundredths EQUAL 0 OR NOT DEFINED cost_${name} OR
           NOT ${cost_${name}} LESS ${group_hundredths})
          add_suite_test("${name}" "${suite}.*" "${enabled_${suite}}" "")
          continue()
        endif()
        list(APPEND group "${suite}")
        math(EXPR group_enabled "${group_enabled} + ${enabled_${suite}}")
        math(EXPR group_cost "${group_cost} + ${cost_${name}}")
        if(NOT ${group_cost} LESS ${group_hundredths})
          add_group_test()
        endif()
        continue()
      endif()
      foreach(part RANGE 1 ${parts})
        set(filter_${part} "")
        set(part_enabled_${part} 0)
      endforeach()
      set(part 1)
      foreach(test IN LISTS tests_${suite})
        if(NOT filter_${part} STREQUAL "")
          string(APPEND filter_${part} ":")
        endif()
        string(APPEND filter_${part} "${test}")
        math(EXPR part_enabled_${part} "${part_enabled_${part}} + 1")
        math(EXPR part "${part} % ${parts} + 1")
      endforeach()
      foreach(part RANGE 1 ${parts})
        add_suite_test("${name}.part${part}" "${filter_${part}}" "${part_enabled_${part}}" "")
      endforeach()
    endforeach()
    add_group_test()
    if(NOT suites)
      string(APPEND content "add_test([==[${label}.NO_SUITES]==] [==[${label}.NO_SUITES]==])\n")
    endif()
  endif()
  file(WRITE "${tests_file}" "${content}")
endif()
include("${tests_file}")
