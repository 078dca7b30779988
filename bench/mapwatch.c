// Starts a program and reports how long after its exec the first top-level window appears,
// waiting on X events rather than polling for the window.
//
//   mapwatch PROGRAM [ARGUMENT...]
//
// Lines on stdout:
//   pid N            the program's process id, as soon as it is started
//   mapped MS WINDOW milliseconds from the program's exec to the first MapNotify of a
//                    top-level, non-override-redirect window on the default screen
//   exit STATUS      the program ended (STATUS as from waitpid); mapwatch then exits 0
// Exits 2 on a usage or setup error. It never stops the program itself.
#define _GNU_SOURCE
#include <X11/Xlib.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double nowMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1e3 + (double)now.tv_nsec / 1e6;
}

static int waitForExit(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: mapwatch PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fputs("mapwatch: cannot open the display\n", stderr);
        return 2;
    }
    // Selected and confirmed by the server before the program starts, so no map can be missed.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    // The child writes its own clock reading right before exec, so fork costs are not counted.
    double* execMs =
        mmap(NULL, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (execMs == MAP_FAILED) {
        perror("mapwatch: mmap");
        return 2;
    }
    fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        perror("mapwatch: fork");
        return 2;
    }
    if (child == 0) {
        close(ConnectionNumber(display));
        // The program's own output must not mix with the lines above.
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            close(devNull);
        }
        *execMs = nowMs();
        execvp(argv[1], argv + 1);
        perror("mapwatch: exec");
        _exit(127);
    }
    printf("pid %d\n", (int)child);
    fflush(stdout);

    const int childFd = (int)syscall(SYS_pidfd_open, child, 0);
    if (childFd < 0) {
        perror("mapwatch: pidfd_open");
        return 2;
    }
    struct pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {childFd, POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect)
                continue;
            const double mappedMs = nowMs();
            printf("mapped %.3f 0x%lx\n", mappedMs - *execMs, (unsigned long)event.xmap.window);
            fflush(stdout);
            // Events unread for long would pile up in the server; this connection is done.
            XCloseDisplay(display);
            printf("exit %d\n", waitForExit(child));
            return 0;
        }
        if (poll(watched, 2, -1) < 0 && errno != EINTR) {
            perror("mapwatch: poll");
            return 2;
        }
        if (watched[1].revents != 0 && XPending(display) == 0) {
            // Ended before showing a window.
            XCloseDisplay(display);
            printf("exit %d\n", waitForExit(child));
            return 0;
        }
    }
}
