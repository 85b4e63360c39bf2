/* Runs two programs alternately, each with standard output sent to a file, and prints the
   median wall time of each (from the start of the child to its end, as the parent sees it) and
   the ratio of the medians.

   usage: alternate RUNS OUTPUT_FILE -- PROGRAM_A ARG... -- PROGRAM_B ARG...

   Alternating run by run puts both programs under the same conditions (frequency scaling, other
   load, a warm page cache), so that the ratio stays steady where each absolute time does not. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static int compare_doubles(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median(double* values, int count) {
    qsort(values, (size_t)count, sizeof *values, compare_doubles);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

/* One run of argv with standard output on `output`; its wall time in microseconds. */
static double run_once(char** argv, const char* output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, NULL, argv, environ) != 0) {
        perror(argv[0]);
        exit(2);
    }
    int status;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s did not exit with status 0\n", argv[0]);
        exit(2);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&actions);
    return (double)(end.tv_sec - start.tv_sec) * 1e6 + (double)(end.tv_nsec - start.tv_nsec) / 1e3;
}

int main(int argc, char** argv) {
    if (argc < 6 || strcmp(argv[3], "--") != 0) {
        fprintf(stderr, "usage: alternate RUNS OUTPUT_FILE -- A ARG... -- B ARG...\n");
        return 2;
    }
    const int runs = atoi(argv[1]);
    const char* output = argv[2];
    char** a = argv + 4;
    char** b = NULL;
    for (int i = 4; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL;
            b = argv + i + 1;
            break;
        }
    }
    if (runs < 1 || b == NULL || b[0] == NULL) {
        fprintf(stderr, "usage: alternate RUNS OUTPUT_FILE -- A ARG... -- B ARG...\n");
        return 2;
    }
    double* times[2] = {malloc(sizeof(double) * runs), malloc(sizeof(double) * runs)};
    for (int i = 0; i < runs; ++i) {
        /* Which program goes first changes from pair to pair as well. */
        const int first = i % 2;
        times[first][i] = run_once(first ? b : a, output);
        times[!first][i] = run_once(first ? a : b, output);
    }
    const double time_a = median(times[0], runs), time_b = median(times[1], runs);
    printf("%.1f %.1f %.3f\n", time_a, time_b, time_b / time_a);
    return 0;
}
