# What keeps a clean build short on a small machine: precompiled Qt and
# standard headers, a compiler cache that a clone in another folder can reuse,
# and a fast linker when Debian has one installed.

option(TAVRELL_PCH "Precompile the Qt and standard headers of every target" ON)

# A clean build on two cores compiles each target as a few large units rather
# than one per file. Off for day-to-day work, where an edit would recompile its
# whole batch; the test command turns it on. Names in anonymous namespaces must
# therefore be unique within a target.
option(TAVRELL_UNITY_BUILD "Compile each target in batches of source files" OFF)
if(TAVRELL_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  # Thirty-two: each unit re-parses its headers and re-emits the inline code it
  # uses, and on a small machine there are still far more units than cores.
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 32)
  # A batch is a large unit, and GCC collects its garbage from 128 MB of
  # heap on, each time the heap doubles: up to a tenth of such a unit's time.
  # From 1 GB on, most units never collect, and the largest (the biggest test
  # programs) stay under 2 GB of memory each.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(--param=ggc-min-heapsize=1048576)
  endif()
endif()

# The test programs' own code (fixtures, assertions, GoogleTest's macros) is
# most of what a clean build compiles, yet almost none of what the tests run:
# the test command compiles it unoptimised, while the libraries under test keep
# the build type's optimisation. Its precompiled header is made the same way,
# since GCC refuses one made with other optimisation.
option(TAVRELL_UNOPTIMISED_TESTS "Compile the test programs' own code without optimisation" OFF)

# The test command builds the benchmarks only so that they keep compiling; it
# never runs them. Their own code then compiles unoptimised too, a fifth of
# what a clean build on two cores compiles otherwise. A build to measure in
# leaves this off: the figures are taken with the benchmarks optimised.
option(TAVRELL_UNOPTIMISED_BENCH "Compile the benchmarks' own code without optimisation (they are not run)" OFF)
# Checking that they compile needs no code of theirs at all: with this on,
# the benchmark programs are compiled for the compiler's checks alone and
# not linked, a third less of their compile time and none of their links.
# The libraries they use still build whole (the test programs link them).
option(TAVRELL_BENCH_CHECK_ONLY "Only check that the benchmark programs compile: no code, no links (they are not run)" OFF)

# ccache: paths below the project are hashed relative to it, so a fresh clone
# elsewhere (CI) hits what an earlier build left; precompiled headers need
# the two sloppiness flags or ccache declines to cache.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${CCACHE_PROGRAM})
endif()

# mold, else lld: the test programs are large static links, and GNU ld
# spends most of a small rebuild on them.
if(NOT TAVRELL_LINKER_CHOSEN)
  find_program(TAVRELL_MOLD mold)
  find_program(TAVRELL_LLD ld.lld)
  if(TAVRELL_MOLD)
    add_link_options(-fuse-ld=mold)
  elseif(TAVRELL_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

set(TAVRELL_PCH_CORE
  <algorithm> <functional> <memory> <optional> <string> <utility> <vector>
  <QByteArray> <QDate> <QDateTime> <QDebug> <QHash> <QList> <QMap> <QObject>
  <QSet> <QString> <QStringList> <QVariant>
  <QSqlDatabase> <QSqlError> <QSqlQuery> <QSqlRecord>)
set(TAVRELL_PCH_WIDGETS
  ${TAVRELL_PCH_CORE}
  <QAction> <QComboBox> <QDialog> <QHBoxLayout> <QHeaderView> <QLabel>
  <QLineEdit> <QMenu> <QMessageBox> <QPushButton> <QTableView> <QVBoxLayout>
  <QWidget>)
# Not the benchmark library's header: it starts the library's streams in every
# unit, also of the tools here that do not link it.
set(TAVRELL_PCH_BENCH ${TAVRELL_PCH_CORE})
# The benchmark programs on the generated office data share, besides, the
# benchmark library, the office data and the data layer they drive: about a
# second of parsing in each of some fifty programs, parsed once here.
set(TAVRELL_PCH_BENCH_PROGRAM
  ${TAVRELL_PCH_BENCH}
  <QCoreApplication> <QTemporaryDir> <benchmark/benchmark.h>
  ${PROJECT_SOURCE_DIR}/bench/BenchMain.h
  ${PROJECT_SOURCE_DIR}/src/foundation/ChangeStamps.h
  ${PROJECT_SOURCE_DIR}/src/foundation/CodeLists.h
  ${PROJECT_SOURCE_DIR}/src/foundation/RecSet.h
  ${PROJECT_SOURCE_DIR}/src/foundation/Session.h)
set(TAVRELL_PCH_TESTS
  ${TAVRELL_PCH_WIDGETS}
  <gtest/gtest.h> <QAbstractItemModelTester> <QApplication> <QCheckBox> <QDir> <QFile>
  <QSignalSpy> <QTemporaryDir> <QTest> <QTimer>)

# Qt's test library would give each test program its own folders as
# QT_TESTCASE_BUILDDIR/SOURCEDIR (for QFINDTESTDATA, which the suites do not
# use); GCC refuses a precompiled header made under other values of them, so
# the suites link the library without those two definitions and share one.
add_library(tavrell_qttest INTERFACE)
target_link_libraries(tavrell_qttest INTERFACE $<LINK_ONLY:Qt6::Test> Qt6::Widgets)
target_include_directories(tavrell_qttest INTERFACE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(tavrell_qttest INTERFACE QT_TESTLIB_LIB)

# Each kind's header is compiled once, in a small target of its own, and
# every target of that kind reuses it: compiling Qt's headers costs about as
# much as a unity batch, and there are some forty targets. GCC accepts a
# precompiled header only where every macro it looked at is defined as when
# it was made, so the host links the fewest libraries a target of its kind
# links (a target may add others, such as Charts).
set(TAVRELL_PCH_LIBS_CORE Qt6::Core Qt6::Sql Qt6::Gui)
set(TAVRELL_PCH_LIBS_WIDGETS ${TAVRELL_PCH_LIBS_CORE} Qt6::Widgets)
set(TAVRELL_PCH_LIBS_TESTS ${TAVRELL_PCH_LIBS_WIDGETS} tavrell_qttest GTest::gtest)
set(TAVRELL_PCH_LIBS_BENCH ${TAVRELL_PCH_LIBS_CORE})
set(TAVRELL_PCH_LIBS_BENCH_PROGRAM ${TAVRELL_PCH_LIBS_BENCH} tavrell_benchdata benchmark::benchmark)

function(_tavrell_pch_host kind)
  string(TOLOWER "${kind}" lower)
  set(host tavrell_pch_${lower})
  if(NOT TARGET ${host})
    add_library(${host} STATIC ${PROJECT_SOURCE_DIR}/cmake/PchHost.cpp)
    set_target_properties(${host} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
    target_compile_options(${host} PRIVATE ${TAVRELL_WARNINGS})
    target_link_libraries(${host} PRIVATE ${TAVRELL_PCH_LIBS_${kind}})
    target_precompile_headers(${host} PRIVATE ${TAVRELL_PCH_${kind}})
    _tavrell_test_optimisation(${host} ${kind})
  endif()
endfunction()

function(_tavrell_test_optimisation target kind)
  if((TAVRELL_UNOPTIMISED_TESTS AND kind STREQUAL "TESTS") OR (TAVRELL_UNOPTIMISED_BENCH AND kind MATCHES "^BENCH"))
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# moc only where a source or its header declares a meta-object: about half
# the targets have none, and each of those would still run moc's scan and
# compile an empty unit on every clean build.
#
# In unity builds a target's moc output is not compiled apart, in one unit
# that parses every declaring header (and what it includes) a second time:
# moc runs on each declaring header alone, and its output joins the batch
# right after the header's own source, which has parsed all of it already.
# A source that declares a meta-object itself keeps AUTOMOC (it includes
# its own .moc file); day-to-day builds, without batches, keep AUTOMOC too.
function(_tavrell_moc_where_needed target)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(declaring "")
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${dir}/${source}")
    endif()
    string(REGEX REPLACE "\\.cpp$" ".h" header "${source}")
    foreach(file IN ITEMS "${source}" "${header}")
      if(EXISTS "${file}" AND NOT file IN_LIST declaring)
        file(STRINGS "${file}" declares REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(declares)
          if(NOT file MATCHES "\\.h$" OR NOT TAVRELL_UNITY_BUILD)
            return()
          endif()
          list(APPEND declaring "${file}")
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  if(NOT declaring)
    return()
  endif()
  set(ordered "")
  set(units 0)
  set(mocs 0)
  foreach(source IN LISTS sources)
    list(APPEND ordered "${source}")
    if(source MATCHES "\\.cpp$")
      math(EXPR units "${units} + 1")
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${dir}/${source}")
    endif()
    string(REGEX REPLACE "\\.(cpp|h)$" ".h" header "${source}")
    list(FIND declaring "${header}" index)
    if(index EQUAL -1)
      continue()
    endif()
    list(REMOVE_AT declaring ${index})
    set(mocOutput "")
    qt6_wrap_cpp(mocOutput "${header}" TARGET ${target})
    list(APPEND ordered ${mocOutput})
    math(EXPR mocs "${mocs} + 1")
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${ordered})
  # As many batches as the sources alone would make: a batch more would
  # cost more than the unit it saves.
  get_target_property(batch ${target} UNITY_BUILD_BATCH_SIZE)
  if(batch GREATER 0 AND units GREATER 0)
    math(EXPR batches "(${units} + ${batch} - 1) / ${batch}")
    math(EXPR batch "(${units} + ${mocs} + ${batches} - 1) / ${batches}")
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

# tavrell_build_speed(<target> CORE|WIDGETS|TESTS)
function(tavrell_build_speed target kind)
  # Test code compiles unoptimised, so a unit's cost is mostly parsing the
  # suite's headers and emitting the same inline code again: a suite is one
  # unit, or a few for the largest (about 1 GB of compiler memory each).
  if(kind STREQUAL "TESTS")
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE 64)
    # In a batch a suite's sources are included files, so GCC takes each
    # fixture of an anonymous namespace for a header's and warns about every
    # test derived from it: hundreds of lines that hide the real warnings.
    if(TAVRELL_UNITY_BUILD)
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  _tavrell_test_optimisation(${target} ${kind})
  _tavrell_moc_where_needed(${target})
  if(TAVRELL_PCH)
    _tavrell_pch_host(${kind})
    string(TOLOWER "${kind}" lower)
    target_precompile_headers(${target} REUSE_FROM tavrell_pch_${lower})
  endif()
endfunction()

# qt_add_resources compiles a static library's resources in an object library
# of its own, which inherits AUTOMOC: moc's scan and an empty unit for each
# of some twenty, with nothing to find in a generated resource file.
function(tavrell_resources_without_moc dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    if(target MATCHES "_resources_[0-9]+$")
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    tavrell_resources_without_moc(${subdir})
  endforeach()
endfunction()
