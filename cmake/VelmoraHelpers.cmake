# SPDX-License-Identifier: GPL-3.0-or-later
# Common flags and the helpers every folder uses.

set(VELMORA_WARNINGS -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor)
if(VELMORA_WERROR OR "$ENV{CI}")
  list(APPEND VELMORA_WARNINGS -Werror)
endif()

# AddressSanitizer brings LeakSanitizer with it on Linux. Any report ends the
# test program with a failure; Qt's own leaks at exit are suppressed by
# library frame in tests/lsan.supp, never by a frame of ours.
set(VELMORA_SANITIZER_ENV "")
if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # The leak suppressions alone, for tests that start the program from a script.
  set(VELMORA_LEAK_ENV "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  set(VELMORA_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
    "${VELMORA_LEAK_ENV}"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endif()

# A build from scratch (CI, the sanitizer tree) spends most of its time
# parsing the same Qt and GoogleTest headers again for every source, and
# linking the many test programs:
#  - VELMORA_PCH: the libraries share one precompiled header of what nearly
#    every source includes, the test programs another with GoogleTest added;
#  - lld links when the compiler can use it (several times faster than ld.bfd).
option(VELMORA_PCH "Precompiled headers shared by the libraries and by the test programs" ON)
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VELMORA_HAVE_LLD)
if(VELMORA_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# velmora_library(NAME SOURCES... ) : one static library per subsystem folder.
function(velmora_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
  if(VELMORA_PCH)
    velmora_use_pch(${name} velmora_pch)
  endif()
endfunction()

# The headers nearly every source includes, precompiled once and taken by
# every library (velmora_pch) and, with GoogleTest added, by every test
# program (velmora_test_pch in tests/support). gcc takes a precompiled header
# only where every macro it was made with is defined the same way, so both are
# made with Qt Core's macros alone (the Widgets headers need none of theirs);
# a target may define more.
set(VELMORA_PCH_HEADERS
  <algorithm> <array> <chrono> <cstdint> <cstdlib> <cstring> <functional> <map> <memory>
  <optional> <string> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QHash> <QObject> <QString>
  <QStringBuilder> <QStringList> <QStringView> <QTimer>
  <QApplication> <QCheckBox> <QLabel> <QLineEdit> <QMenu> <QPushButton> <QSpinBox> <QWidget>)
# velmora_use_pch(TARGET PCH_TARGET): TARGET takes the precompiled header of
# PCH_TARGET. Where its flags do not fit the header (a macro more that the
# header's files look at, as -pthread's _REENTRANT), gcc reads the header's
# files instead and says so; that is slower, never wrong, so it is no error
# (a target that never fits sets DISABLE_PRECOMPILE_HEADERS). The Gui and
# Widgets folders are there for that reading.
function(velmora_use_pch name pch)
  target_precompile_headers(${name} REUSE_FROM ${pch})
  target_include_directories(${name} SYSTEM PRIVATE
    $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-error=invalid-pch)
  endif()
endfunction()

if(VELMORA_PCH)
  add_library(velmora_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  target_compile_options(velmora_pch PRIVATE ${VELMORA_WARNINGS})
  target_link_libraries(velmora_pch PRIVATE Qt6::Core)
  # The Gui and Widgets headers without their macros (see above).
  target_include_directories(velmora_pch SYSTEM PRIVATE
    $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>)
  target_precompile_headers(velmora_pch PRIVATE ${VELMORA_PCH_HEADERS})
endif()

# add_velmora_test(NAME SOURCES... LIBS lib... [LABELS label...] [WIDGETS | CORE])
# One test executable per unit. Widget tests get a QApplication on Qt's
# offscreen platform, CORE tests a QCoreApplication (an event loop and no
# widgets: a widget made there aborts the test), the others no application;
# every test runs with a pinned locale and time zone.
function(add_velmora_test name)
  cmake_parse_arguments(T "WIDGETS;CORE" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock velmora_testsupport)
  if(VELMORA_PCH)
    velmora_use_pch(${name} velmora_test_pch)
    # A test's moc output is mostly empty (its own moc file is included by
    # the test's source): loading the header would cost more than it saves.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(T_WIDGETS)
    target_link_libraries(${name} PRIVATE velmora_testsupport_widgets Qt6::Test)
  elseif(T_CORE)
    target_link_libraries(${name} PRIVATE velmora_testsupport_core)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_property(GLOBAL APPEND PROPERTY VELMORA_UNIT_TEST_TARGETS ${name})
  set(labels unit ${T_LABELS})
  if(T_WIDGETS)
    list(APPEND labels widget)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;LANG=C.UTF-8;LC_ALL=C.UTF-8;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/xdg-config;VELMORA_SCHEMA=${PROJECT_SOURCE_DIR}/db/schema.sql;${VELMORA_SANITIZER_ENV}")
endfunction()

# add_velmora_test_folder(PREFIX lib...): every *_test.cpp of the calling
# folder is one test program named PREFIX_<file>, linked with the libraries;
# *_widget_test.cpp ones get a QApplication on the offscreen platform,
# *_core_test.cpp ones a QCoreApplication.
function(add_velmora_test_folder prefix)
  file(GLOB unit_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${unit_tests})
    get_filename_component(name ${src} NAME_WE)
    if(name MATCHES "_widget_test$")
      add_velmora_test(${prefix}_${name} SOURCES ${src} LIBS ${ARGN} WIDGETS)
    elseif(name MATCHES "_core_test$")
      add_velmora_test(${prefix}_${name} SOURCES ${src} LIBS ${ARGN} CORE)
    else()
      add_velmora_test(${prefix}_${name} SOURCES ${src} LIBS ${ARGN})
    endif()
  endforeach()
endfunction()

# velmora_module(NAME SOURCES...): a module the program loads at first use
# (ProgramModule), NAME.so beside the program in the build tree and in
# lib/velmora of an install. Only its entries are exported: the static
# libraries it links stay its own, whatever the program holds of them.
function(velmora_module name)
  add_library(${name} MODULE ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  install(TARGETS ${name} LIBRARY DESTINATION lib/velmora)
  set_property(GLOBAL APPEND PROPERTY VELMORA_MODULES ${name})
endfunction()
