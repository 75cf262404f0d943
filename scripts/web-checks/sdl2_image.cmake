# sdl2_image from libsdl2-image-2.6.3+dfsg (bca009b18fe7), emcc (Emscripten gcc/clang-like replacement + linker emulating GNU ld) 3.1.6 (), -O2 -fexceptions
