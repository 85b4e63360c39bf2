/* The peak resident memory of one run of a program, in KiB, output to /dev/null.

   usage: peak_memory PROGRAM ARG...

   The ru_maxrss that wait4 or /usr/bin/time report is no good for programs this small: the
   kernel keeps the largest figure of every memory image the process had, and the image before
   execve is a copy of the launcher's, itself larger than a static program that prints. So the
   child runs under ptrace, and its VmHWM (the peak of its own image only) is read from
   /proc/PID/status at the exit stop, when the process has finished but its memory is still
   there. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

static long peak_kib(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* status = fopen(path, "r");
    if (status == NULL) {
        return -1;
    }
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, status) != NULL) {
        if (strncmp(line, "VmHWM:", 6) == 0) {
            kib = strtol(line + 6, NULL, 10);
        }
    }
    fclose(status);
    return kib;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: peak_memory PROGRAM ARG...\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        ptrace(PTRACE_TRACEME, 0, NULL, NULL);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status;
    /* The stop after execve. */
    waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) {
        fprintf(stderr, "%s did not start\n", argv[1]);
        return 2;
    }
    ptrace(PTRACE_SETOPTIONS, pid, NULL, (void*)PTRACE_O_TRACEEXIT);
    ptrace(PTRACE_CONT, pid, NULL, NULL);
    long kib = -1;
    for (;;) {
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
        }
        int signal_number = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            kib = peak_kib(pid);
        } else if (WIFSTOPPED(status)) {
            signal_number = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, pid, NULL, (void*)(long)signal_number);
    }
    if (kib < 0) {
        fprintf(stderr, "no memory figure for %s\n", argv[1]);
        return 2;
    }
    printf("%ld\n", kib);
    return 0;
}
