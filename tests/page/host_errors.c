// Holds the host to WASI's contract where a program can tell: each call that reads or
// writes the module's memory takes an address range that ends exactly at memory's end and
// refuses one a byte past it (EFAULT, 21 in WASI's numbering), whatever the list's length; a
// descriptor that is not open is EBADF (8); a seek on standard output is ESPIPE (70); there
// is no environment, and standard input is empty. Prints what each call answered.
#include <stdint.h>
#include <stdio.h>
#include <wasi/api.h>

static char* memory_end(void)
{
    return (char*)(uintptr_t)(__builtin_wasm_memory_size(0) * 65536);
}

int main(void)
{
    char* const end = memory_end();
    __wasi_size_t count = 0;
    end[-1] = '.';  // the last byte of memory, written to standard error
    const __wasi_ciovec_t last_byte = {(const uint8_t*)end - 1, 1};
    const __wasi_ciovec_t past_end = {(const uint8_t*)end - 1, 2};
    printf("write of memory's last byte: %d\n", __wasi_fd_write(2, &last_byte, 1, &count));
    printf("write a byte past memory: %d\n", __wasi_fd_write(2, &past_end, 1, &count));
    printf("count at memory's end: %d\n", __wasi_fd_write(2, &last_byte, 0, (__wasi_size_t*)(end - 4)));
    printf("count a byte past memory: %d\n", __wasi_fd_write(2, &last_byte, 0, (__wasi_size_t*)(end - 3)));
    printf("list of 2^31 entries: %d\n", __wasi_fd_write(2, &last_byte, 0x80000000u, &count));
    printf("list of 2^32-1 entries: %d\n", __wasi_fd_write(2, &last_byte, 0xFFFFFFFFu, &count));
    printf("write to descriptor 5: %d\n", __wasi_fd_write(5, &last_byte, 1, &count));
    __wasi_fdstat_t stat;
    printf("fdstat at memory's end: %d\n", __wasi_fd_fdstat_get(1, (__wasi_fdstat_t*)(end - sizeof stat)));
    printf("fdstat a byte past memory: %d\n",
           __wasi_fd_fdstat_get(1, (__wasi_fdstat_t*)(end - sizeof stat + 1)));
    printf("fdstat of descriptor 5: %d\n", __wasi_fd_fdstat_get(5, &stat));
    __wasi_size_t variables = 1;
    __wasi_size_t bytes = 1;
    printf("environment sizes past memory: %d\n",
           __wasi_environ_sizes_get((__wasi_size_t*)(end - 3), &bytes));
    const __wasi_errno_t sizes = __wasi_environ_sizes_get(&variables, &bytes);
    printf("environment sizes: %d, %u variables, %u bytes\n", sizes, (unsigned)variables, (unsigned)bytes);
    char buffer[16];
    const __wasi_iovec_t into = {(uint8_t*)buffer, sizeof buffer};
    printf("read count past memory: %d\n", __wasi_fd_read(0, &into, 1, (__wasi_size_t*)(end - 3)));
    count = 1;
    const __wasi_errno_t read = __wasi_fd_read(0, &into, 1, &count);
    printf("read of standard input: %d, %u bytes\n", read, (unsigned)count);
    printf("read of descriptor 5: %d\n", __wasi_fd_read(5, &into, 1, &count));
    __wasi_filesize_t position = 0;
    printf("seek on standard output: %d\n", __wasi_fd_seek(1, 0, __WASI_WHENCE_END, &position));
    printf("seek on descriptor 5: %d\n", __wasi_fd_seek(5, 0, __WASI_WHENCE_END, &position));
    return 0;
}
