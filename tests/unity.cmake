# morvick_unity(<target>)
# Compiles the target's sources about MORVICK_TEST_BATCH at a time as one
# translation unit (a CMake unity build): the files, in the target's order
# (file-name order for a folder's program), are cut into
# round(files / MORVICK_TEST_BATCH) units (at least one) of about the same
# number of bytes.  Each unit parses the headers and GoogleTest once (some
# five CPU seconds under the sanitizers), so a remainder unit of one or two
# files, as fixed-size batches left, cost that much for little code; units
# of about equal size also take about as long, so none of them is the tail
# of a cold build on many processors.
#
# A test file's helpers in its anonymous namespace (and its file-level
# names) share that unit with the other files of its program, so they must
# have names unique among the test files of the program, that is of the
# folder: a clash is a compile error ("redefinition of ...", "conflicts
# with a previous declaration") naming both files.  Rename the newer helper
# or move a helper that several files share into the folder's header.
# A new file, or one that grows, moves the cuts: names must be unique in
# the whole folder, not only in a unit.  Check that with
# -DMORVICK_TEST_BATCH=0 (one unit per program); 1 turns unity builds off.
set(MORVICK_TEST_BATCH 10 CACHE STRING
    "About how many test sources are compiled as one unit (0: all of a program, 1: unity builds off)")

# Inside a unity unit the test files are included files, where GCC warns of
# a class that derives from a fixture in an anonymous namespace; in a file
# compiled on its own the same class draws no warning.  The test programs
# are single programs, so the warning has nothing to guard.
if(NOT MORVICK_TEST_BATCH EQUAL 1 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()

function(morvick_unity target)
  if(MORVICK_TEST_BATCH EQUAL 1)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(files "")
  set(sizes "")
  set(total 0)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE path)
      file(SIZE "${path}" bytes)
      list(APPEND files "${source}")
      list(APPEND sizes ${bytes})
      math(EXPR total "${total} + ${bytes}")
    endif()
  endforeach()
  list(LENGTH files count)
  if(MORVICK_TEST_BATCH EQUAL 0 OR count LESS 2)
    set(units 1)
  else()
    # round(count / batch), at least one
    math(EXPR units "(2 * ${count} + ${MORVICK_TEST_BATCH}) / (2 * ${MORVICK_TEST_BATCH})")
    if(units LESS 1)
      set(units 1)
    endif()
  endif()
  if(units EQUAL 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    return()
  endif()
  # A file starts the next unit when its middle lies past the bytes of the
  # units so far (while units are left).
  set(unit 0)
  set(done 0)
  math(EXPR last "${count} - 1")
  math(EXPR last_unit "${units} - 1")
  foreach(i RANGE ${last})
    list(GET files ${i} source)
    list(GET sizes ${i} bytes)
    math(EXPR middle "2 * ${done} + ${bytes}")
    math(EXPR cut "2 * ${total} * (${unit} + 1) / ${units}")
    if(middle GREATER cut AND unit LESS last_unit AND done GREATER 0)
      math(EXPR unit "${unit} + 1")
    endif()
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${unit})
    math(EXPR done "${done} + ${bytes}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
