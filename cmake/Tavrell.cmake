# Helpers that keep each subsystem's CMake to its source lists.

set(TAVRELL_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers)

# The layers, lowest first: every library names its layer and may stand only
# on libraries (and include only headers) of its own layer or of layers listed
# before it. A subsystem's layer is its folder under src/; its ui library is
# in the same layer and may use the logic, never the other way round. A new
# subsystem takes its line here, above the subsystems it uses.
set(TAVRELL_LAYERS
  foundation
  controls
  shell
  catalog
  reports/model
  recordview
  contacts
  activities
  trading
  positions
  performance
  records
  billing
  reports/render
  reports/window
  reports/designer
  lists
  projects
  communication
  planner
  home
  analysis
  exchange
  setup
  admin
  vornick
  program
)

function(_tavrell_layer_index layer out)
  list(FIND TAVRELL_LAYERS "${layer}" index)
  if(index EQUAL -1)
    message(FATAL_ERROR "unknown layer '${layer}': add it to TAVRELL_LAYERS in cmake/Tavrell.cmake")
  endif()
  set(${out} ${index} PARENT_SCOPE)
endfunction()

# Records a Tavrell target for tavrell_check_layers().
function(_tavrell_declare name layer kind)
  _tavrell_layer_index("${layer}" index)
  set(sources ${ARGN})
  list(TRANSFORM sources PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  set_target_properties(${name} PROPERTIES TAVRELL_LAYER "${layer}" TAVRELL_KIND "${kind}"
                                           TAVRELL_SOURCES "${sources}")
  set_property(GLOBAL APPEND PROPERTY TAVRELL_TARGETS ${name})
endfunction()

# tavrell_logic_library(<name> LAYER <layer> SOURCES ... [DEPENDS ...])
# A subsystem's logic: Qt Core, Sql and Gui at most. Linking Widgets here is
# refused, so engines and records can never grow a dependency on a window.
function(tavrell_logic_library name)
  cmake_parse_arguments(ARG "" "LAYER" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_LAYER)
    message(FATAL_ERROR "${name}: say its LAYER")
  endif()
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
  _tavrell_declare(${name} "${ARG_LAYER}" logic ${ARG_SOURCES})
  tavrell_build_speed(${name} CORE)
endfunction()

# tavrell_ui_library(<name> LAYER <layer> SOURCES ... [DEPENDS ...])
# A subsystem's windows, dialogs and controls.
function(tavrell_ui_library name)
  cmake_parse_arguments(ARG "" "LAYER" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_LAYER)
    message(FATAL_ERROR "${name}: say its LAYER")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${TAVRELL_WARNINGS})
  target_link_libraries(${name} PUBLIC Qt6::Widgets ${ARG_DEPENDS})
  _tavrell_declare(${name} "${ARG_LAYER}" ui ${ARG_SOURCES})
  tavrell_build_speed(${name} WIDGETS)
endfunction()

# tavrell_program(<name> SOURCES ... DEPENDS ...)
# A program: a thin main.cpp and the wiring of its subsystems, on top of every layer.
function(tavrell_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TAVRELL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  _tavrell_declare(${name} program ui ${ARG_SOURCES})
  tavrell_build_speed(${name} WIDGETS)
endfunction()

# Fails the configuration when a Tavrell target links a library of a higher
# layer, when a logic library links a ui library, or when a source includes a
# header of a higher layer (or a logic source a ui header). Called once, after
# every target exists.
function(tavrell_check_layers)
  get_property(targets GLOBAL PROPERTY TAVRELL_TARGETS)
  set(errors "")
  foreach(target IN LISTS targets)
    get_target_property(layer ${target} TAVRELL_LAYER)
    get_target_property(kind ${target} TAVRELL_KIND)
    _tavrell_layer_index("${layer}" index)
    get_target_property(deps ${target} LINK_LIBRARIES)
    foreach(dep IN LISTS deps)
      if(NOT TARGET ${dep})
        continue()
      endif()
      get_target_property(depLayer ${dep} TAVRELL_LAYER)
      if(NOT depLayer)
        continue()
      endif()
      get_target_property(depKind ${dep} TAVRELL_KIND)
      _tavrell_layer_index("${depLayer}" depIndex)
      if(depIndex GREATER index)
        string(APPEND errors "  ${target} (${layer}) links ${dep} of the higher layer ${depLayer}\n")
      elseif(kind STREQUAL "logic" AND depKind STREQUAL "ui")
        string(APPEND errors "  ${target} is logic and links the ui library ${dep}\n")
      endif()
    endforeach()
    get_target_property(sources ${target} TAVRELL_SOURCES)
    foreach(source IN LISTS sources)
      if(NOT EXISTS "${source}")
        continue()
      endif()
      file(STRINGS "${source}" includes REGEX "^#include \"[a-z/]+/[A-Za-z0-9_]+\\.h\"")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include \"(.+)/[A-Za-z0-9_]+\\.h\".*" "\\1" folder "${line}")
        set(isUi FALSE)
        if(folder MATCHES "/ui$")
          set(isUi TRUE)
          string(REGEX REPLACE "/ui$" "" folder "${folder}")
        endif()
        list(FIND TAVRELL_LAYERS "${folder}" includedIndex)
        if(includedIndex EQUAL -1)
          continue()
        endif()
        if(includedIndex GREATER index)
          string(APPEND errors "  ${source}: ${line} (layer ${folder} is above ${layer})\n")
        elseif(kind STREQUAL "logic" AND isUi)
          string(APPEND errors "  ${source}: ${line} (a ui header in a logic library)\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "Layers point down (cmake/Tavrell.cmake, TAVRELL_LAYERS):\n${errors}")
  endif()
endfunction()

# How ctest runs each suite: 0 gives one ctest test per GoogleTest test (what
# `ctest -R <name>` wants while working); N > 0 runs each executable as N
# GoogleTest shards. A process costs a Qt start-up, a tenth of a second of
# CPU, which over a few thousand tests is minutes on a small machine: the
# full run (scripts/test.sh) uses shards.
set(TAVRELL_TEST_SHARDS 0 CACHE STRING "GoogleTest shards per test executable (0: one ctest test per test)")

# How many shards a suite runs as: each costs a Qt start-up and, where the
# suite has database tests, a PostgreSQL office of its own (together a tenth
# of a second of the small machine's processor), so a suite takes one shard
# for about every fifty tests its sources declare (a parameterised test
# counted twice, once per engine), at most TAVRELL_TEST_SHARDS. A suite with
# SHARD_SECONDS, far longer per test than most, keeps them all. The count is
# taken when the build is configured: a clean build (the test command's)
# always has it right.
set(TAVRELL_TESTS_PER_SHARD 50)
function(_tavrell_test_shards out sources shardSeconds)
  if(shardSeconds)
    set(${out} ${TAVRELL_TEST_SHARDS} PARENT_SCOPE)
    return()
  endif()
  set(count 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
    endif()
    file(STRINGS "${source}" plain REGEX "^[ \t]*(TEST|TEST_F|TYPED_TEST)[ \t]*\\(")
    file(STRINGS "${source}" parameterised REGEX "^[ \t]*(TEST_P|TYPED_TEST_P)[ \t]*\\(")
    list(LENGTH plain p)
    list(LENGTH parameterised q)
    math(EXPR count "${count} + ${p} + 2 * ${q}")
  endforeach()
  math(EXPR shards "(${count} + ${TAVRELL_TESTS_PER_SHARD} - 1) / ${TAVRELL_TESTS_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  elseif(shards GREATER TAVRELL_TEST_SHARDS)
    set(shards ${TAVRELL_TEST_SHARDS})
  endif()
  set(${out} ${shards} PARENT_SCOPE)
endfunction()

# tavrell_test_suite(<subsystem> SOURCES ... DEPENDS ... [SHARD_SECONDS <n>])
# One GoogleTest executable per subsystem; every test runs offscreen.
# SHARD_SECONDS: about how long one of its shards runs on a small machine,
# for a suite far longer than most. ctest starts the longest first, so that
# they do not begin near the end of a run and leave the cores waiting for
# them; the others keep their order.
function(tavrell_test_suite subsystem)
  cmake_parse_arguments(ARG "" "SHARD_SECONDS" "SOURCES;DEPENDS" ${ARGN})
  set(target tests_${subsystem})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${TAVRELL_WARNINGS})
  target_link_libraries(${target} PRIVATE tavrell_testsupport ${ARG_DEPENDS}
                        GTest::gtest GTest::gmock)
  tavrell_build_speed(${target} TESTS)
  if(TAVRELL_TEST_SHARDS GREATER 0)
    _tavrell_test_shards(shards "${ARG_SOURCES}" "${ARG_SHARD_SECONDS}")
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${subsystem}.shard${shard} COMMAND ${target} --gtest_brief=1)
      set_tests_properties(${subsystem}.shard${shard} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
      if(ARG_SHARD_SECONDS)
        set_tests_properties(${subsystem}.shard${shard} PROPERTIES COST ${ARG_SHARD_SECONDS})
      endif()
    endforeach()
  else()
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
