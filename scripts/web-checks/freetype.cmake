# freetype from freetype-2.12.1+dfsg (bbe4356c2c1a), emcc (Emscripten gcc/clang-like replacement + linker emulating GNU ld) 3.1.6 (), -O2 -fexceptions
set(HAVE_FCNTL_H "1" CACHE INTERNAL "")
set(HAVE_UNISTD_H "1" CACHE INTERNAL "")
