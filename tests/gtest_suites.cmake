# morvick_test_suites(<target> <label>)
# Registers the GoogleTest program <target> with CTest, labelled <label>:
# its suites, listed when CTest runs (the list is kept until the program is
# rebuilt, so a new suite needs no edit anywhere), are run a few at a time,
# one process per CTest test (gtest_suites_add.cmake), with filters like
# --gtest_filter=<SuiteA>.*:<SuiteB>.*.
#
# Under the sanitizers a process costs about 0.1 CPU seconds to start and
# end (more with the leak check at its exit), more than most suites take:
# so suites that take less than the "group <seconds>" line of
# MORVICK_TEST_COSTS (tests/costs/test_costs.txt) are gathered into tests
# of about that many seconds, <label>.<First>+<n> (the suite <First> and
# the n after it in the listing; `ctest -V` shows the filter naming them
# all), enough of them for CTest to keep every processor busy.  A longer
# suite, or one the table has no seconds for yet, is a test <label>.<Suite>
# of its own.  The tests of a process share its fixtures, which reset the
# process context before and after every test.  A failing test is named in
# the output of its CTest test ("[  FAILED  ] <Suite>.<test>").
#
# Each CTest test writes its results as GoogleTest XML to
# ${MORVICK_TEST_RESULTS_DIR}/<test>.xml, from which scripts/test lists
# every skipped case with its reason (tests/skipped_cases.py) and
# scripts/test-costs reads the seconds of each suite.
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
