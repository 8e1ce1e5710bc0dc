# The Linux architectures the project cross-builds for, each with its name in Debian's
# words (TIMES_TABLE_ARCH, for the linux preset), its GNU triple and qemu-user's name for
# its processor. cmake/toolchains/linux-cross.cmake includes it; run as a script, it
# prints them, one a line, for the tools:
#   cmake -P cmake/architectures.cmake
#   arm64 aarch64-linux-gnu aarch64
#   ...
set(times_table_architectures
    "arm64 aarch64-linux-gnu aarch64"
    "armel arm-linux-gnueabi arm"
    "armhf arm-linux-gnueabihf arm"
    "i386 i686-linux-gnu i386"
    "loong64 loongarch64-linux-gnu loongarch64"
    "mips64el mips64el-linux-gnuabi64 mips64el"
    "mipsel mipsel-linux-gnu mipsel"
    "ppc64el powerpc64le-linux-gnu ppc64le"
    "riscv64 riscv64-linux-gnu riscv64"
    "s390x s390x-linux-gnu s390x")
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  list(JOIN times_table_architectures "\n" lines)
  # message() writes to standard error; the list goes to standard output.
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${lines}")
endif()
