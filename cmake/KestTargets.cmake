# Helpers that give every library and test the same shape: include root at src/,
# precompiled Qt headers, and tests registered with ctest running offscreen.

set(KEST_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QHash> <QtCore/QMap>
  <QtCore/QVariant> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo>
  <QtCore/QObject> <QtCore/QTextStream> <functional> <memory> <optional> <vector>)

# kest_add_library(<name> [WIDGETS] SOURCES ... [DEPS ...])
function(kest_add_library name)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
  endif()
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  if(NOT KEST_FUZZ)
    target_precompile_headers(${name} PRIVATE ${KEST_PCH_HEADERS})
  endif()
endfunction()

# One precompiled header shared by every test executable: all tests link the same
# Qt modules (Core, Gui, Widgets, Test), so the compile flags match and REUSE_FROM holds.
# Qt's test module defines the test's source and build folders, which differ per folder and
# would invalidate the shared header; tests find their data through
# KEST_TEST_FIXTURES instead.
set(KEST_TEST_FLAGS -Wall -Wextra -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
function(kest_init_test_pch)
  if(TARGET kest_test_pch)
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/kest_test_pch.cpp "// precompiled header carrier\n")
  add_library(kest_test_pch STATIC ${CMAKE_BINARY_DIR}/kest_test_pch.cpp)
  target_link_libraries(kest_test_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Test)
  target_compile_options(kest_test_pch PRIVATE ${KEST_TEST_FLAGS})
  target_precompile_headers(kest_test_pch PRIVATE ${KEST_PCH_HEADERS} <QtTest/QTest>)
endfunction()

# kest_add_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT seconds])
function(kest_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  kest_init_test_pch()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kest_test_support ${ARG_DEPS} Qt6::Test Qt6::Widgets)
  target_compile_options(${name} PRIVATE ${KEST_TEST_FLAGS})
  target_precompile_headers(${name} REUSE_FROM kest_test_pch)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KEST_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures"
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}")
endfunction()
