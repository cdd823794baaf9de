# Helpers that keep each subsystem's CMake to its source lists.

set(TAVRELL_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers)

# tavrell_logic_library(<name> SOURCES ... [DEPENDS ...])
# A subsystem's logic: Qt Core, Sql and Gui at most. Linking Widgets here is
# refused, so engines and records can never grow a dependency on a window.
function(tavrell_logic_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${TAVRELL_WARNINGS})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Sql ${ARG_DEPENDS})
  foreach(dep IN LISTS ARG_DEPENDS)
    if(dep STREQUAL "Qt6::Widgets" OR dep MATCHES "_ui$")
      message(FATAL_ERROR "${name}: a logic library may not link ${dep}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TAVRELL_LOGIC_LIBRARIES ${name})
  tavrell_build_speed(${name} CORE)
endfunction()

# tavrell_ui_library(<name> SOURCES ... [DEPENDS ...])
function(tavrell_ui_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${TAVRELL_WARNINGS})
  target_link_libraries(${name} PUBLIC Qt6::Widgets ${ARG_DEPENDS})
  tavrell_build_speed(${name} WIDGETS)
endfunction()

# tavrell_test_suite(<subsystem> SOURCES ... DEPENDS ...)
# One GoogleTest executable per subsystem; every test runs offscreen.
function(tavrell_test_suite subsystem)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  set(target tests_${subsystem})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${TAVRELL_WARNINGS})
  target_link_libraries(${target} PRIVATE tavrell_testsupport ${ARG_DEPENDS}
                        GTest::gtest GTest::gmock)
  tavrell_build_speed(${target} TESTS)
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
