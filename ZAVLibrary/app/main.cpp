#include <cstdio>

int main() {
    std::puts("ZAV Library");
    return 0;
}
