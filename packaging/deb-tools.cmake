# Read by cpack, once for each generator: without dpkg-shlibdeps, or without
# file, which it needs to tell the programs from the other files, CPack's DEB
# generator would write a package with no Depends and still succeed. This is
# checked here rather than when configuring, so that a build directory can be
# made, and the programs built, where there is no dpkg.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  cmake_policy(PUSH)
  cmake_policy(SET CMP0109 NEW)  # a tool is one that may be run
  set(missing_tools)
  foreach(tool dpkg-shlibdeps file)
    find_program(found_${tool} ${tool} NO_CACHE)
    if(NOT found_${tool})
      list(APPEND missing_tools ${tool})
    endif()
  endforeach()
  cmake_policy(POP)
  if(missing_tools)
    list(JOIN missing_tools " and " missing_tools)
    message(FATAL_ERROR
      "The Debian package needs ${missing_tools} to find its dependencies: "
      "install the Debian packages dpkg-dev and file.")
  endif()
endif()
