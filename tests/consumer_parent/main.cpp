// The parent project's own program: it links its own libraries runtime, error and numtext
// (not TALVOR's) and prints the name each of them gives.
#include <cstdio>

extern "C" const char* parent_runtime();
extern "C" const char* parent_error();
extern "C" const char* parent_numtext();

int main() {
    std::printf("%s %s %s\n", parent_runtime(), parent_error(), parent_numtext());
    return 0;
}
