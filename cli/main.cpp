#include <cstdio>

int main() {
  std::puts("vorlix 5.0.4");
  return 0;
}
