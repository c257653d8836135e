/* A stand-in for a simulator's process on Windows: it only waits until it is ended. */
#include <windows.h>

int main(void) {
    Sleep(INFINITE);
    return 0;
}
