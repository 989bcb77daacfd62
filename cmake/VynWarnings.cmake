# Warnings for our own targets; third-party headers come in as system includes.
# VYN_WERROR (on in CI) makes any warning fail the build.
option(VYN_WERROR "Treat compiler warnings in our own targets as errors" OFF)
function(vyn_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wno-missing-field-initializers>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wno-missing-field-initializers>)
  if(VYN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Sources of one folder, re-globbed when files are added or removed.
function(vyn_glob_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${dir}/*.c" "${dir}/*.cpp" "${dir}/*.hpp" "${dir}/*.h" "${dir}/*.ui" "${dir}/*.qrc")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
