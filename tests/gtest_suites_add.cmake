# Run by CTest (see gtest_suites.cmake): lists the test suites of the
# program MORVICK_PROGRAM and adds one test per suite.  The list is written
# to MORVICK_TESTS_FILE and reused while it is newer than the program, this
# script and the file that includes it.
#
# A program that cannot list its tests becomes one failing test that shows
# why; a suite whose filter selects no test fails.  Each suite writes its
# results as XML to MORVICK_RESULTS_DIR/<label>.<Suite>.xml.  A suite named
# in a "split" line of MORVICK_TEST_COSTS becomes that many tests
# <label>.<Suite>.part<i>: its enabled tests in listing order, dealt out in
# turn, so every test runs in exactly one part.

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
   NOT "${tests_file}" IS_NEWER_THAN "${MORVICK_TEST_COSTS}")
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
    # The splits of this program's suites: "split <label>.<Suite> <parts>".
    file(STRINGS "${MORVICK_TEST_COSTS}" split_lines REGEX "^split ")
    foreach(split_line IN LISTS split_lines)
      if(split_line MATCHES "^split +([^ ]+) +([0-9]+)$")
        set(parts_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
      endif()
    endforeach()
    # add_suite_test(<name> <filter> <enabled tests>): one CTest test.
    macro(add_suite_test name filter enabled)
      string(APPEND content
             "add_test([==[${name}]==] [==[${program}]==] [==[--gtest_filter=${filter}]==] "
             "[==[--gtest_output=xml:${MORVICK_RESULTS_DIR}/${name}.xml]==])\n")
      string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES "
                            "LABELS [==[${label}]==] WORKING_DIRECTORY [==[${MORVICK_WORKING_DIR}]==]")
      if(${enabled} GREATER 0)
        string(APPEND content " FAIL_REGULAR_EXPRESSION [==[Running 0 tests]==]")
      endif()
      string(APPEND content ")\n")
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
        add_suite_test("${name}" "${suite}.*" "${enabled_${suite}}")
        continue()
      endif()
      foreach(part RANGE 1 ${parts})
        set(filter_${part} "")
      endforeach()
      set(part 1)
      foreach(test IN LISTS tests_${suite})
        if(NOT filter_${part} STREQUAL "")
          string(APPEND filter_${part} ":")
        endif()
        string(APPEND filter_${part} "${test}")
        math(EXPR part "${part} % ${parts} + 1")
      endforeach()
      foreach(part RANGE 1 ${parts})
        add_suite_test("${name}.part${part}" "${filter_${part}}" 1)
      endforeach()
    endforeach()
    if(NOT suites)
      string(APPEND content "add_test([==[${label}.NO_SUITES]==] [==[${label}.NO_SUITES]==])\n")
    endif()
  endif()
  file(WRITE "${tests_file}" "${content}")
endif()
include("${tests_file}")
