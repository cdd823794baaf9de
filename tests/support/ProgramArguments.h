#pragma once

namespace tavrell::test {

/// The test program's own argc and argv, as its main() received them after
/// QApplication and GoogleTest took their switches.
int& programArgc();
char**& programArgv();

} // namespace tavrell::test
