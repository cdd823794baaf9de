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
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()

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
set(TAVRELL_PCH_TESTS
  ${TAVRELL_PCH_WIDGETS}
  <gtest/gtest.h> <QSignalSpy> <QTest>)

# tavrell_build_speed(<target> CORE|WIDGETS|TESTS)
function(tavrell_build_speed target kind)
  if(TAVRELL_PCH)
    target_precompile_headers(${target} PRIVATE ${TAVRELL_PCH_${kind}})
  endif()
endfunction()
