# Run by CTest (see gtest_suites.cmake): lists the test suites of the
# program MORVICK_PROGRAM and adds one test per suite.  The list is written
# to MORVICK_TESTS_FILE and reused while it is newer than the program, this
# script and the file that includes it.
#
# A program that cannot list its tests becomes one failing test that shows
# why; a suite whose filter selects no test fails.  Each suite writes its
# results as XML to MORVICK_RESULTS_DIR/<label>.<Suite>.xml.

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
   NOT "${tests_file}" IS_NEWER_THAN "${CMAKE_PARENT_LIST_FILE}")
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
      elseif(suite AND line MATCHES "^  ([^ ]+)")
        set(test "${CMAKE_MATCH_1}")
        if(NOT suite MATCHES "(^|/)DISABLED_" AND NOT test MATCHES "^DISABLED_")
          math(EXPR enabled_${suite} "${enabled_${suite}} + 1")
        endif()
      endif()
    endforeach()
    foreach(suite IN LISTS suites)
      set(name "${label}.${suite}")
      string(APPEND content
             "add_test([==[${name}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==] "
             "[==[--gtest_output=xml:${MORVICK_RESULTS_DIR}/${name}.xml]==])\n")
      string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES "
                            "LABELS [==[${label}]==] WORKING_DIRECTORY [==[${MORVICK_WORKING_DIR}]==]")
      if(enabled_${suite} GREATER 0)
        string(APPEND content " FAIL_REGULAR_EXPRESSION [==[Running 0 tests]==]")
      endif()
      string(APPEND content ")\n")
    endforeach()
    if(NOT suites)
      string(APPEND content "add_test([==[${label}.NO_SUITES]==] [==[${label}.NO_SUITES]==])\n")
    endif()
  endif()
  file(WRITE "${tests_file}" "${content}")
endif()
include("${tests_file}")
