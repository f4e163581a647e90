# Conventions shared by every folder of the project.
#
# A library is one folder: vestagon_library(<target> DEPS ...) compiles every .cpp in the folder.
# A test folder is declared with vestagon_tests(DEPS ...): files ending in _test.cpp form the unit test
# program, _itest.cpp the integration program, _uitest.cpp the ui program of that folder, and _e2etest.cpp
# the scenarios program (label e2e: the whole program driven from outside on a private desktop), and
# _screentest.cpp the screen program (label screen: the real screen's pixels of the program's windows on a
# private desktop with a window manager).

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
  foreach(kind unit integration ui scenarios screen)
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
    endif()
    # The test main sets QT_QPA_PLATFORM=offscreen for every program.
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_PREFIX "${base}."
      PROPERTIES LABELS ${label} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "VESTAGON_TEST_KIND=${label}" ${lock})
  endforeach()
endfunction()
