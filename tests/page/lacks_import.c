// Imports a WASI call that the page's host does not give: the page must name it.
#include <stdint.h>

__attribute__((import_module("wasi_snapshot_preview1"), import_name("sock_accept"))) uint16_t
sock_accept(int32_t socket, uint16_t flags, int32_t* accepted);

int main(void)
{
    int32_t accepted = 0;
    return sock_accept(3, 0, &accepted);
}
