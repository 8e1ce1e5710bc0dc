# WASI as a CMake platform, for the wasm32-wasi toolchain file: a program is one
# statically linked WebAssembly module, name.wasm, and there are no shared libraries.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
