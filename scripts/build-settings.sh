#!/usr/bin/env bash
# The build settings the test command and the run command share, sourced by
# test.sh and run.sh. Optimised but without debug information: the program
# runs nearly as fast as a release build and a clean build on a small
# machine takes a fraction of the time. Unity batches: far fewer units to
# compile. The Qt and standard headers are precompiled (cmake/BuildSpeed.cmake
# has them on by default). With the same settings the libraries of the two
# builds compile alike, so the compiler cache of one serves the other.
tavrell_build_settings=(
  -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DTAVRELL_UNITY_BUILD=ON
)
