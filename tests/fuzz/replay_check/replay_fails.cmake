# Runs a replay program over a corpus folder made in WORK from the seeds in
# SEEDS and, when given, the one input INPUT, as CI replays a target's
# corpus.  Without EXPECT the replay must pass.  With EXPECT (a regular
# expression) it must fail, name INPUT as the input it was running and show
# the report EXPECT matches.
#   cmake -DPROGRAM=... -DSEEDS=... [-DINPUT=... -DEXPECT=...] -DWORK=... -P replay_fails.cmake
# With TARGETS (names separated by commas) the program holds those targets
# and replays their corpora in one process (--corpora), each corpus made
# from the seeds, INPUT added to the corpus of INPUT_TARGET.  A pass must
# then show every target's corpus ran clean; a failure must name
# INPUT_TARGET as the target it was running, and no target after it may
# have run.
foreach(var PROGRAM SEEDS WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "replay_fails.cmake: ${var} not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(GLOB seeds "${SEEDS}/*")
if(NOT seeds)
  message(FATAL_ERROR "no seeds in ${SEEDS}")
endif()
if(DEFINED TARGETS)
  string(REPLACE "," ";" targets "${TARGETS}")
  foreach(target IN LISTS targets)
    file(MAKE_DIRECTORY "${WORK}/corpora/${target}")
    file(COPY ${seeds} DESTINATION "${WORK}/corpora/${target}")
  endforeach()
  set(corpus "${WORK}/corpora/${INPUT_TARGET}")
  set(command "${PROGRAM}" --corpora "${WORK}/corpora" ${targets})
else()
  set(corpus "${WORK}/corpus")
  file(MAKE_DIRECTORY "${corpus}")
  file(COPY ${seeds} DESTINATION "${corpus}")
  set(command "${PROGRAM}" "${corpus}")
endif()
if(DEFINED INPUT)
  file(COPY "${INPUT}" DESTINATION "${corpus}")
  get_filename_component(input_name "${INPUT}" NAME)
endif()

execute_process(COMMAND ${command}
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out)

if(NOT DEFINED EXPECT)
  if(NOT result EQUAL 0 OR NOT out MATCHES "inputs ran clean")
    message(FATAL_ERROR "the replay of the seeds failed (${result}):\n${out}")
  endif()
  foreach(target IN LISTS targets)
    if(NOT out MATCHES "replay: target ${target} ran clean")
      message(FATAL_ERROR "the replay passed without running ${target}:\n${out}")
    endif()
  endforeach()
  return()
endif()

if(result EQUAL 0)
  message(FATAL_ERROR "the replay passed with ${input_name} in its corpus:\n${out}")
endif()
# The last input named is the one that found the fault.
string(REGEX MATCHALL "replay: running [^\n]*" named "${out}")
list(GET named -1 last)
if(NOT last MATCHES "/${input_name}$")
  message(FATAL_ERROR "the replay failed (${result}) but not on ${input_name}:\n${out}")
endif()
if(DEFINED TARGETS)
  # The last target named is the one that failed; those after it never ran.
  string(REGEX MATCHALL "replay: target [^\n]*" named "${out}")
  list(GET named -1 last)
  if(NOT last STREQUAL "replay: target ${INPUT_TARGET}")
    message(FATAL_ERROR "the replay failed (${result}) but not in ${INPUT_TARGET}:\n${out}")
  endif()
  list(FIND targets "${INPUT_TARGET}" at)
  list(SUBLIST targets ${at} -1 rest)
  list(POP_FRONT rest)
  foreach(target IN LISTS rest)
    if(out MATCHES "replay: target ${target}")
      message(FATAL_ERROR "the replay went on to ${target} after ${INPUT_TARGET} failed:\n${out}")
    endif()
  endforeach()
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the replay failed (${result}) without the report '${EXPECT}':\n${out}")
endif()
message(STATUS "the replay failed on ${input_name} as it must (${result})")
