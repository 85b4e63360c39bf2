/* The physical limit of a process that prints: one write of the bytes in output.h, then exit.
   Built with gcc -static -O2 by process_benchmark.sh, which writes output.h for each case. */
#include <unistd.h>

#include "output.h"

int main(void) {
    return write(1, output, sizeof output) == (ssize_t)sizeof output ? 0 : 1;
}
