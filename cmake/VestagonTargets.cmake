# Conventions shared by every folder of the project.
#
# A library is one folder: vestagon_library(<target> DEPS ...) compiles every .cpp in the folder.
# A test folder is declared with vestagon_tests(DEPS ...): files ending in _test.cpp form the unit test
# program, _itest.cpp the integration program, _uitest.cpp the ui program of that folder, and _e2etest.cpp
# the scenarios program (label e2e: the whole program driven from outside on a private desktop), and
# _screentest.cpp the screen program (label screen: the real screen's pixels of the program's windows on a
# private desktop with a window manager), and _alonetest.cpp the lone scenarios program (label e2e, each case
# run with no other test beside it: it times how long the program keeps the desktop waiting).

set(VESTAGON_WARNINGS -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Wunused -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)

function(vestagon_common target)
  target_compile_options(${target} PRIVATE ${VESTAGON_WARNINGS})
  if(VESTAGON_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Adds every direct child folder of <dir> that holds a CMakeLists.txt, in name order.
function(vestagon_add_subdirectories dir)
  set(base "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
  if(EXISTS "${base}/CMakeLists.txt")
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true "${base}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      file(RELATIVE_PATH rel "${CMAKE_CURRENT_SOURCE_DIR}" "${child}")
      add_subdirectory(${rel})
    endif()
  endforeach()
endfunction()

function(vestagon_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  endif()
  if(NOT sources)
    # A folder with headers only (or none yet) is an interface library.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  vestagon_common(${target})
  if(VESTAGON_SHARED_TEST_LIBS)
    # Made here, so that the names it links are looked up in this folder; linked by vestagon_link_tests_shared().
    add_library(${target}_shared SHARED $<TARGET_OBJECTS:${target}>)
    set_target_properties(${target}_shared PROPERTIES AUTOMOC OFF LINKER_LANGUAGE CXX
      LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/shared-for-tests")
    set_property(GLOBAL APPEND PROPERTY VESTAGON_LIBRARIES ${target})
  endif()
endfunction()

# Every target defined in `dir` and the folders below it.
function(vestagon_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    vestagon_targets_below("${child}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# `items` with each project library replaced by its shared copy.
function(vestagon_shared_names out)
  set(mapped "")
  foreach(item ${ARGN})
    if(TARGET "${item}_shared")
      list(APPEND mapped "${item}_shared")
    elseif(item MATCHES "^\\$<LINK_ONLY:(.+)>$" AND TARGET "${CMAKE_MATCH_1}_shared")
      list(APPEND mapped "$<LINK_ONLY:${CMAKE_MATCH_1}_shared>")
    else()
      list(APPEND mapped "${item}")
    endif()
  endforeach()
  set(${out} "${mapped}" PARENT_SCOPE)
endfunction()

# Links the tests and the developer tools against shared copies of the project's libraries, made from the same
# objects: statically, each of some fifty test programs would carry every library it reaches with its debug
# information (about 0.5 GB apiece under the sanitizers). The programs that are installed keep linking the static
# libraries, so that what is installed is the same in every build. Call once, after every folder was added.
function(vestagon_link_tests_shared)
  get_property(libraries GLOBAL PROPERTY VESTAGON_LIBRARIES)
  foreach(library ${libraries})
    foreach(property INCLUDE_DIRECTORIES SYSTEM_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                     COMPILE_FEATURES LINK_OPTIONS)
      get_target_property(value ${library} INTERFACE_${property})
      if(value)
        set_property(TARGET ${library}_shared PROPERTY INTERFACE_${property} "${value}")
      endif()
    endforeach()
  endforeach()
  # Each copy links the copies of what its library links; what its library passes on only to be linked (a
  # private dependency of a static library) its copy keeps to itself.
  foreach(library ${libraries})
    get_target_property(linked ${library} LINK_LIBRARIES)
    get_target_property(passed ${library} INTERFACE_LINK_LIBRARIES)
    if(linked)
      vestagon_shared_names(linked ${linked})
      set_property(TARGET ${library}_shared PROPERTY LINK_LIBRARIES "${linked}")
    endif()
    if(passed)
      list(FILTER passed EXCLUDE REGEX "^\\$<LINK_ONLY:")
      vestagon_shared_names(passed ${passed})
      set_property(TARGET ${library}_shared PROPERTY INTERFACE_LINK_LIBRARIES "${passed}")
    endif()
  endforeach()
  vestagon_targets_below("${PROJECT_SOURCE_DIR}" targets)
  foreach(user ${targets})
    get_target_property(folder ${user} SOURCE_DIR)
    if(NOT folder MATCHES "^${PROJECT_SOURCE_DIR}/(tests|tools)(/|$)")
      continue()
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${user} ${property})
      if(value)
        vestagon_shared_names(value ${value})
        set_property(TARGET ${user} PROPERTY ${property} "${value}")
      endif()
    endforeach()
  endforeach()
endfunction()

# Builds the test programs of the calling folder, one per label, and registers their cases with CTest.
function(vestagon_tests)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "DEPS" ${ARGN})
  if(ARG_NAME)
    set(base ${ARG_NAME})
  else()
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REPLACE "/" "_" base "${rel}")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  foreach(kind unit integration ui scenarios alone screen)
    set(label ${kind})
    if(kind STREQUAL "unit")
      set(suffix "_test.cpp")
    elseif(kind STREQUAL "integration")
      set(suffix "_itest.cpp")
    elseif(kind STREQUAL "ui")
      set(suffix "_uitest.cpp")
    elseif(kind STREQUAL "scenarios")
      set(suffix "_e2etest.cpp")
      set(label e2e)
    elseif(kind STREQUAL "alone")
      set(suffix "_alonetest.cpp")
      set(label e2e)
    else()
      set(suffix "_screentest.cpp")
    endif()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*${suffix}")
    if(NOT sources)
      continue()
    endif()
    set(exe "test_${base}_${kind}")
    add_executable(${exe} ${sources})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPS} vestagon_test_support GTest::gmock)
    vestagon_common(${exe})
    # The screen tests drive a whole program each through its windows: one at a time, so that a loaded
    # machine does not starve them.
    set(lock "")
    if(label STREQUAL "screen")
      set(lock RESOURCE_LOCK screen)
    elseif(kind STREQUAL "alone")
      # A bound on the program's answers holds on a busy machine, not on one that runs seven more desktops.
      set(lock RUN_SERIAL TRUE)
    endif()
    # The test main sets QT_QPA_PLATFORM=offscreen for every program.
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_PREFIX "${base}."
      PROPERTIES LABELS ${label} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "VESTAGON_TEST_KIND=${label}" ${lock})
  endforeach()
endfunction()
