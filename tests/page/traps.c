// Traps before it writes anything: the page must say that the program crashed.
int main(void)
{
    __builtin_trap();
}
