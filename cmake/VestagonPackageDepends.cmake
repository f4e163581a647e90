# Read by cpack as the package is made (CPACK_PROJECT_CONFIG_FILE): declares the libraries the program opens by
# name at run time (CPACK_VESTAGON_LOADED_LIBRARIES, "<soname>|<Depends|Recommends>" from
# cmake/VestagonLoadedLibraries.cmake), which dpkg-shlibdeps can't see. Each soname is declared as the package
# of this machine's architecture that holds it, with the version its shlibs file asks for, as dpkg-shlibdeps
# declares a linked library. A soname no installed package holds stops the package: it would not declare
# what the program needs.
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR VESTAGON_PACKAGE_DEPENDS_DONE)
  return()
endif()
set(VESTAGON_PACKAGE_DEPENDS_DONE TRUE)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE vestagon_architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# "<package> (>= <version>)" for `soname` ("libX.so.N"), as the holding package's shlibs file gives it; the
# package alone when it has none.
function(vestagon_soname_dependency soname out)
  execute_process(COMMAND dpkg-query -S "*/${soname}" OUTPUT_VARIABLE owners ERROR_QUIET)
  string(REPLACE "\n" ";" owners "${owners}")
  set(package "")
  foreach(line ${owners})
    # "libcurl4:amd64: /usr/lib/x86_64-linux-gnu/libcurl.so.4" (packages of one architecture carry none)
    if(line MATCHES "^([a-z0-9][a-z0-9+.-]+)(:${vestagon_architecture})?: /.*/${soname}$")
      set(package "${CMAKE_MATCH_1}")
      break()
    endif()
  endforeach()
  if(package STREQUAL "")
    message(FATAL_ERROR "package: no installed package of ${vestagon_architecture} holds ${soname}, which the "
                        "program loads; install it (scripts/install-deps) before making the package")
  endif()
  set(dependency "${package}")
  if(soname MATCHES "^(.+)\\.so\\.(.+)$")
    set(library "${CMAKE_MATCH_1}")
    set(version "${CMAKE_MATCH_2}")
    execute_process(COMMAND dpkg-query --control-show "${package}:${vestagon_architecture}" shlibs
                    OUTPUT_VARIABLE shlibs ERROR_QUIET)
    string(REPLACE "\n" ";" shlibs "${shlibs}")
    foreach(line ${shlibs})
      string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "^${library} ${version} ")
      if(line MATCHES "${pattern}(.+)$")
        set(dependency "${CMAKE_MATCH_1}")
        break()
      endif()
    endforeach()
  endif()
  set(${out} "${dependency}" PARENT_SCOPE)
endfunction()

foreach(field Depends Recommends)
  set(vestagon_${field} "")
endforeach()
foreach(entry ${CPACK_VESTAGON_LOADED_LIBRARIES})
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 soname)
  list(GET entry 1 field)
  vestagon_soname_dependency("${soname}" dependency)
  list(APPEND vestagon_${field} "${dependency}")
endforeach()
foreach(field Depends Recommends)
  list(REMOVE_DUPLICATES vestagon_${field})
  list(JOIN vestagon_${field} ", " vestagon_${field})
endforeach()

# dpkg-shlibdeps declares the libraries the shipped files link, and a library loaded by name may be one of them
# (libavutil: the clip player links it): its answer and this list are merged, each package named once with the
# higher floor (cmake/VestagonShlibdeps.cmake).
find_program(vestagon_shlibdeps dpkg-shlibdeps)
if(CPACK_DEBIAN_PACKAGE_SHLIBDEPS AND vestagon_shlibdeps)
  set(SHLIBDEPS_EXECUTABLE "${CMAKE_COMMAND}" "-DVESTAGON_SHLIBDEPS=${vestagon_shlibdeps}"
      "-DVESTAGON_DEPENDS=${vestagon_Depends}" -P "${CMAKE_CURRENT_LIST_DIR}/VestagonShlibdeps.cmake" --)
elseif(CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${vestagon_Depends}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${vestagon_Depends}")
endif()
if(vestagon_Recommends)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CPACK_DEBIAN_PACKAGE_RECOMMENDS}, ${vestagon_Recommends}")
endif()
