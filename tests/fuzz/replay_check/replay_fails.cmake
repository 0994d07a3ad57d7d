# Runs a replay program over a corpus folder made in WORK from the seeds in
# SEEDS and, when given, the one input INPUT, as CI replays a target's
# corpus.  Without EXPECT the replay must pass.  With EXPECT (a regular
# expression) it must fail, name INPUT as the input it was running and show
# the report EXPECT matches.
#   cmake -DPROGRAM=... -DSEEDS=... [-DINPUT=... -DEXPECT=...] -DWORK=... -P replay_fails.cmake
foreach(var PROGRAM SEEDS WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "replay_fails.cmake: ${var} not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus")
file(GLOB seeds "${SEEDS}/*")
if(NOT seeds)
  message(FATAL_ERROR "no seeds in ${SEEDS}")
endif()
file(COPY ${seeds} DESTINATION "${WORK}/corpus")
if(DEFINED INPUT)
  file(COPY "${INPUT}" DESTINATION "${WORK}/corpus")
  get_filename_component(input_name "${INPUT}" NAME)
endif()

execute_process(COMMAND "${PROGRAM}" "${WORK}/corpus"
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out)

if(NOT DEFINED EXPECT)
  if(NOT result EQUAL 0 OR NOT out MATCHES "inputs ran clean")
    message(FATAL_ERROR "the replay of the seeds failed (${result}):\n${out}")
  endif()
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
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the replay failed (${result}) without the report '${EXPECT}':\n${out}")
endif()
message(STATUS "the replay failed on ${input_name} as it must (${result})")
