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
  set(VELMORA_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endif()

# velmora_library(NAME SOURCES... ) : one static library per subsystem folder.
function(velmora_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
endfunction()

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
