// Leaks on purpose: with leak checking on, the sanitizer reports it and the process fails.
#include <cstdio>
#include <cstdlib>

void* volatile kept = nullptr;

int main() {
    kept = std::malloc(77);
    kept = nullptr;
    std::puts("leaked 77 bytes");
    return 0;
}
