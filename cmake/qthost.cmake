# Shared helpers for the folders' CMakeLists.

set(QTHOST_TEST_TIMEOUT 120 CACHE STRING "Default timeout of one test, in seconds")

# Sanitizer builds: the interpreter itself is not instrumented and keeps its
# interned objects until exit, so leak reports would only list those; and
# libxkbcommon-x11 (below Qt's xcb platform) hands strndup unterminated
# strings, which the strndup check would report inside that library.
set(QTHOST_SANITIZER_ENV)
if(QTHOST_SANITIZE)
  set(QTHOST_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1:intercept_strndup=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

# qthost_library(name SOURCES... [LIBS ...]) -- a static library of one folder.
function(qthost_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# qthost_precompile(target HEADERS...) -- the headers most of the target's
# sources include, precompiled once (with QTHOST_PRECOMPILED_HEADERS). Every
# source then reads them first, in this order.
function(qthost_precompile target)
  if(QTHOST_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# qthost_automoc(target) -- moc for a library whose sources are globbed. The
# moc step is redone only when a file it read last time changes, so when the
# list of the target's sources differs from the last configure's, its stamp
# goes: a new Q_OBJECT file gets its moc file in the same build.
function(qthost_automoc target)
  get_target_property(sources ${target} SOURCES)
  list(SORT sources)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(listed)
  if(EXISTS ${list_file})
    file(READ ${list_file} listed)
  endif()
  if(NOT listed STREQUAL "${sources}")
    file(WRITE ${list_file} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# Every test runs with a home of its own: HOME, the XDG folders below it, and
# the registry, certificate-store and machine-data folders that would
# otherwise be the user's or the machine's. Its session bus is an address
# where none listens, so that a D-Bus lookup of Qt's (a file dialog's, the
# accessibility bridge's) fails at once: without one, the D-Bus library forks
# the process to start a bus, and waits for that child. They are set in the environment
# ctest starts the process with (an ENVIRONMENT_MODIFICATION, which the
# ENVIRONMENT a folder sets for its own needs leaves alone), so even what the
# executable reads before the test's own code runs is the test's. The
# test_homes fixture empties them before a run (see tests/CMakeLists.txt).
set(QTHOST_TEST_HOMES ${PROJECT_BINARY_DIR}/test-home)
function(qthost_test_home name)
  set(root ${QTHOST_TEST_HOMES}/${name})
  set_property(GLOBAL APPEND PROPERTY QTHOST_TEST_HOME_NAMES ${name})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED test_homes ENVIRONMENT_MODIFICATION
    "HOME=set:${root}/home;XDG_CONFIG_HOME=set:${root}/home/.config;XDG_DATA_HOME=set:${root}/home/.local/share;\
XDG_CACHE_HOME=set:${root}/home/.cache;XDG_STATE_HOME=set:${root}/home/.local/state;\
QTHOST_REGISTRY_DIR=set:${root}/registry;QTHOST_CERTSTORE_DIR=set:${root}/certstores;\
QTHOST_MACHINE_DATA_DIR=set:${root}/machine;DBUS_SESSION_BUS_ADDRESS=set:unix:path=${root}/no-session-bus")
endfunction()

# Tests with windows take a display each (see qthost_pytest): the command
# runs through test_display.sh, which puts it on the display ctest hands it
# (scripts/test offers one resource "display" per display it started), or,
# under plain ctest, waits for DISPLAY to be free.
function(qthost_display_command var labels)
  if("gui" IN_LIST labels OR "focus" IN_LIST labels)
    set(${var} ${PROJECT_SOURCE_DIR}/cmake/test_display.sh PARENT_SCOPE)
  else()
    set(${var} "" PARENT_SCOPE)
  endif()
endfunction()
function(qthost_display_lock name labels)
  if("gui" IN_LIST labels OR "focus" IN_LIST labels)
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS display:1)
  endif()
endfunction()

# qthost_gtest(name SOURCES... [LIBS ...]) -- a GoogleTest program registered with ctest.
# In a build for the Python-level suite alone (QTHOST_PYTHON_SUITE_ONLY) the
# program is built only when asked for by name.
function(qthost_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(QTHOST_PYTHON_SUITE_ONLY)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  else()
    add_executable(${name} ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${ARG_LIBS})
  # A test of the binding binds to the modules library by name when it starts:
  # an edit of the binding relinks the library, not every such test again.
  if("qthost_binding" IN_LIST ARG_LIBS)
    set_target_properties(${name} PROPERTIES LINK_DEPENDS_NO_SHARED ON)
  endif()
  qthost_display_command(display "${ARG_LABELS}")
  add_test(NAME ${name} COMMAND ${display} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${QTHOST_TEST_TIMEOUT} LABELS "unit;${ARG_LABELS}"
                       ENVIRONMENT "${QTHOST_SANITIZER_ENV}")
  qthost_test_home(${name})
  qthost_display_lock(${name} "${ARG_LABELS}")
endfunction()

# qthost_pytest(name DIR [LABELS gui focus ...] [TIMEOUT s] [ENV K=V ...])
# A Python-level test: the built qthost runs DIR/main.py from inside DIR.
# Label "gui" needs a display of the test command's, and takes it alone: every
# window a test maps can take the keyboard focus or lie under another test's
# pointer, so tests with windows never share a display while they run.
# "focus" marks the tests that need the focus themselves.
function(qthost_pytest name)
  cmake_parse_arguments(ARG "" "DIR;TIMEOUT" "LABELS;ENV;ARGS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${QTHOST_TEST_TIMEOUT})
  endif()
  qthost_display_command(display "${ARG_LABELS}")
  add_test(NAME ${name} COMMAND ${display} $<TARGET_FILE:qthost> ${ARG_ARGS}
           WORKING_DIRECTORY ${ARG_DIR})
  set(env
    "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support"
    "PYTHONPYCACHEPREFIX=${PROJECT_BINARY_DIR}/pycache"
    "QTHOST_TEST_TIMEOUT=${ARG_TIMEOUT}"
    "QTHOST_TEST_ARTIFACTS=${PROJECT_BINARY_DIR}/test-artifacts"
    "QTHOST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "QTHOST_BINARY_DIR=${PROJECT_BINARY_DIR}"
    ${QTHOST_SANITIZER_ENV}
    ${ARG_ENV})
  set(labels python ${ARG_LABELS})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${labels}"
                       ENVIRONMENT "${env}")
  qthost_test_home(${name})
  qthost_display_lock(${name} "${ARG_LABELS}")
endfunction()
