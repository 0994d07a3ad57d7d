# morvick_test_suites(<target> <label>)
# Registers the GoogleTest program <target> with CTest as one test per test
# suite, named <label>.<Suite> and labelled <label>: the program is run once
# per suite with --gtest_filter=<Suite>.*.  The suites are listed when
# CTest runs (the list is kept until the program is rebuilt), so a new
# suite needs no edit anywhere.
#
# One process per suite rather than per test: under the sanitizers a
# process costs a good part of a second to start and end, far more than
# most tests take; a suite's tests share the fixture, which resets the
# process context before and after every test.  Every test still runs and
# is reported by name in the output of a failing suite.
#
# Each suite writes its results as GoogleTest XML to
# ${MORVICK_TEST_RESULTS_DIR}/<label>.<Suite>.xml, from which scripts/test
# lists every skipped case with its reason (tests/skipped_cases.py).
#
# A suite that would be the tail of a CTest run on its own is split: a line
# "split <label>.<Suite> <parts>" in MORVICK_TEST_COSTS makes it <parts>
# tests <label>.<Suite>.part<i>, each running its share of the suite's
# tests (named one by one in its filter, every test in exactly one part).
set(MORVICK_TEST_COSTS "${CMAKE_CURRENT_LIST_DIR}/costs/test_costs.txt")
set(MORVICK_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/gtest_suites_add.cmake")
set(MORVICK_TEST_RESULTS_DIR "${CMAKE_BINARY_DIR}/test-results")

function(morvick_test_suites target label)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(MORVICK_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(MORVICK_LABEL [==[${label}]==])
set(MORVICK_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(MORVICK_RESULTS_DIR [==[${MORVICK_TEST_RESULTS_DIR}]==])
set(MORVICK_TESTS_FILE [==[${base}_tests.cmake]==])
set(MORVICK_TEST_COSTS [==[${MORVICK_TEST_COSTS}]==])
include([==[${MORVICK_TEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
