# morvick_unity(<target>)
# Compiles the target's sources MORVICK_TEST_BATCH at a time as one
# translation unit (a CMake unity build, batches in source order).
#
# A test file's helpers in its anonymous namespace (and its file-level
# names) share that unit with the other files of its program, so they must
# have names unique among the test files of the program, that is of the
# folder: a clash is a compile error ("redefinition of ...", "conflicts
# with a previous declaration") naming both files.  Rename the newer helper
# or move a helper that several files share into the folder's header.
# Batches follow the file names, so a new file moves later files into other
# batches: names must be unique in the whole folder, not only in a batch.
# Check that with -DMORVICK_TEST_BATCH=0 (one unit per program); 1 turns
# unity builds off.
set(MORVICK_TEST_BATCH 8 CACHE STRING
    "Test sources compiled as one unit (0: all of a program, 1: unity builds off)")

# Inside a unity unit the test files are included files, where GCC warns of
# a class that derives from a fixture in an anonymous namespace; in a file
# compiled on its own the same class draws no warning.  The test programs
# are single programs, so the warning has nothing to guard.
if(NOT MORVICK_TEST_BATCH EQUAL 1 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()

function(morvick_unity target)
  if(NOT MORVICK_TEST_BATCH EQUAL 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                               UNITY_BUILD_BATCH_SIZE ${MORVICK_TEST_BATCH})
  endif()
endfunction()
