# Reruns the manual-reference table generator into a fresh folder and
# compares both of its outputs byte for byte with the committed copies.
#   cmake -DPYTHON=<python3> -DSOURCE_DIR=<source tree> -DOUT=<folder> -P regenerate_table.cmake
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${PYTHON}" "${SOURCE_DIR}/tools/make_manual_table.py" "${OUT}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tools/make_manual_table.py failed (${rc})")
endif()
foreach(name manual_table.cpp manual_table.txt)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
                          "${SOURCE_DIR}/help/${name}" "${OUT}/${name}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "help/${name} is not what tools/make_manual_table.py writes "
                        "(compare ${OUT}/${name}); rerun the generator")
  endif()
endforeach()
file(REMOVE_RECURSE "${OUT}")
