# Helpers shared by the subsystem folders.

# The libraries of the sanitizer build (the one CI builds) are unity builds:
# MORVICK_LIBRARY_BATCH source files of a folder, in name order, are compiled
# as one unit, which spares parsing the headers they share once per file.
# Names at file level (anonymous namespaces, static functions and constants)
# must then be unique in the whole folder, not only in their file: a clash is
# a compile error ("redefinition of ...") naming both files; rename the newer
# name, or share one helper through the folder's header when it is the same
# helper twice.  -DMORVICK_LIBRARY_BATCH=0 compiles a folder as a single unit
# (the check that names are unique in the whole folder), 1 turns unity builds
# of the libraries off.  Other builds (Release, benchmarks, fuzzing) compile
# file by file, so their code does not change with the batches.
if(MORVICK_SANITIZE)
  set(library_batch_default 8)
else()
  set(library_batch_default 1)
endif()
set(MORVICK_LIBRARY_BATCH ${library_batch_default} CACHE STRING
    "Library sources compiled as one unit (0: a whole folder, 1: unity builds off)")
# The folders whose libraries are unity builds.
set(MORVICK_UNITY_FOLDERS runenv help model includes sparse formulas tables simulation datafiles cmdfile
    statements solution extra)

# morvick_library(<folder>)
# Builds every .cpp of the folder (but main.cpp) into the static library
# morvick_<folder>.  Sources are globbed, so adding a file needs no edit
# here.  The top-level CMakeLists.txt links each library to the one below
# it; programs and tests that run the whole system link morvick_all.
function(morvick_library folder)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_library(morvick_${folder} STATIC ${sources})
  target_include_directories(morvick_${folder} PUBLIC "${PROJECT_SOURCE_DIR}"
                                                      "${PROJECT_BINARY_DIR}/generated")
  if(folder IN_LIST MORVICK_UNITY_FOLDERS AND NOT MORVICK_LIBRARY_BATCH EQUAL 1)
    set_target_properties(morvick_${folder} PROPERTIES UNITY_BUILD ON
                                            UNITY_BUILD_BATCH_SIZE ${MORVICK_LIBRARY_BATCH})
  endif()
endfunction()
