# WASI as a CMake platform, for the wasm32-wasi toolchain file and CMake before 3.31, which
# does not know it: a program is one statically linked WebAssembly module, and there are
# no shared libraries. (From 3.31 on CMake's own description is used, whatever this says.)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
