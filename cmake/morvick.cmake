# Helpers shared by the subsystem folders.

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
endfunction()
