# gtest from googletest (644c96b3d069), emcc (Emscripten gcc/clang-like replacement + linker emulating GNU ld) 3.1.6 (), -O2 -fexceptions
set(cmake_package_name "GTest" CACHE INTERNAL "")
set(targets_export_name "GTestTargets" CACHE INTERNAL "")
