# lexmora_add_library(NAME SOURCES ... [LINKS ...])
#   One library target per src/ folder, named lexmora_<folder>; headers are
#   included as "folder/name.h" from src/.
function(lexmora_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_library(lexmora_${name} STATIC ${ARG_SOURCES})
  target_include_directories(lexmora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(lexmora_${name} PUBLIC ${ARG_LINKS})
  set_target_properties(lexmora_${name} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# The server arguments of a GUI test's own X server.
set(LEXMORA_XVFB_SCREEN "-screen 0 1280x1024x24")

# lexmora_add_test(NAME SOURCES ... [LINKS ...] [ENVIRONMENT ...] [XVFB SERVER_ARGS])
#   A QtTest executable registered with CTest. Tests run from the test data
#   folder's parent so that they can find tests/data through LEXMORA_TEST_DATA.
#   With XVFB the test runs on the X11 platform under its own Xvfb, started
#   by xvfb-run with SERVER_ARGS (usually ${LEXMORA_XVFB_SCREEN}); otherwise
#   on the offscreen platform.
function(lexmora_add_test name)
  cmake_parse_arguments(ARG "" "XVFB" "SOURCES;LINKS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LINKS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    LEXMORA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  if(DEFINED ARG_XVFB)
    # xvfb-run -a takes the first display number without a lock file, so
    # tests started at the same moment can pick the same one and one fails:
    # every GUI test starts its search at a number of its own.
    get_property(display GLOBAL PROPERTY LEXMORA_NEXT_XVFB_DISPLAY)
    if(NOT display)
      set(display 100)
    endif()
    math(EXPR next "${display} + 10")
    set_property(GLOBAL PROPERTY LEXMORA_NEXT_XVFB_DISPLAY ${next})
    add_test(NAME ${name}
      COMMAND xvfb-run -a -n ${display} -s "${ARG_XVFB}" $<TARGET_FILE:${name}>)
    # A session bus address that leads nowhere, so that no GUI test reaches
    # the desktop bus of whoever runs it; without any address, the toolkit's
    # D-Bus clients try to find a bus for the test's display, and
    # LeakSanitizer reports what libdbus keeps of that attempt.
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/lexmora-test-bus;${ARG_ENVIRONMENT}")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}")
  endif()
endfunction()

# lexmora_add_module_tests(MODULE [LINKS ...])
#   Every tests/<module>/tst_<name>.cpp becomes the CTest test
#   <module>_<name>, linked with the module's library and LINKS.
function(lexmora_add_module_tests module)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "^tst_" "" stem ${stem})
    lexmora_add_test(${module}_${stem} SOURCES ${source} LINKS lexmora_${module} ${ARG_LINKS})
  endforeach()
endfunction()
