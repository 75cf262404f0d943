# sdl2_ttf from libsdl2-ttf-2.20.1+dfsg (f05b61d4b056), emcc (Emscripten gcc/clang-like replacement + linker emulating GNU ld) 3.1.6 (), -O2 -fexceptions
set(LIBC_IS_GLIBC "" CACHE INTERNAL "")
