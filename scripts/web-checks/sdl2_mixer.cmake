# sdl2_mixer from libsdl2-mixer-2.6.2+dfsg (1c2fdedcad24), emcc (Emscripten gcc/clang-like replacement + linker emulating GNU ld) 3.1.6 (), -O2 -fexceptions
