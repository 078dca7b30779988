#include <cstdio>

int main() {
    std::puts("tindravel: the dialog is not built yet");
    return 0;
}
