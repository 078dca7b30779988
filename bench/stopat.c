// Preloaded into a Qt program, ends it at a fixed point of its start-up, so that a whole-run
// instruction count (valgrind's callgrind) or a peak-memory reading covers exactly the way
// there, whatever the machine's load.
//
//   STOPAT=map|frame STOPAT_REPORT=FILE LD_PRELOAD=stopat.so PROGRAM ...
//
// map:   the first xcb_map_window request, before it is sent;
// frame: the first image put on a window after that map (xcb_shm_put_image, xcb_put_image or
//        xcb_copy_area: the ways Qt's backing store hands a painted frame to the server),
//        before it is sent.
// At that point the program appends "stopped POINT FUNCTION VmHWM-KIB" to FILE and ends
// with _exit(0), which callgrind still follows with its dump. Without STOPAT the calls only
// pass through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <xcb/xcb.h>

static int mapped;

static long peakKib(void) {
    FILE* status = fopen("/proc/self/status", "r");
    if (status == NULL)
        return -1;
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, status) != NULL) {
        if (strncmp(line, "VmHWM:", 6) == 0)
            kib = strtol(line + 6, NULL, 10);
    }
    fclose(status);
    return kib;
}

static void stopIfAt(const char* point, const char* function) {
    const char* wanted = getenv("STOPAT");
    if (wanted == NULL || strcmp(wanted, point) != 0)
        return;
    const char* path = getenv("STOPAT_REPORT");
    FILE* report = path != NULL ? fopen(path, "a") : NULL;
    if (report != NULL) {
        fprintf(report, "stopped %s %s %ld\n", point, function, peakKib());
        fclose(report);
    }
    _exit(0);
}

// The library the program itself got the function from. A program that loads its toolkit with
// dlopen (the dialog module) has libxcb in that module's own scope, where RTLD_NEXT does not
// look, so the loaded library is asked by name after it.
static void* next(const char* name, const char* library) {
    void* function = dlsym(RTLD_NEXT, name);
    if (function == NULL) {
        void* loaded = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
        function = loaded != NULL ? dlsym(loaded, name) : NULL;
    }
    if (function == NULL) {
        fprintf(stderr, "stopat: no %s to pass on to\n", name);
        _exit(3);
    }
    return function;
}

xcb_void_cookie_t xcb_map_window(xcb_connection_t* connection, xcb_window_t window) {
    stopIfAt("map", "xcb_map_window");
    mapped = 1;
    xcb_void_cookie_t (*real)(xcb_connection_t*, xcb_window_t) =
        next("xcb_map_window", "libxcb.so.1");
    return real(connection, window);
}

// Declared here by hand: xcb/shm.h comes in a package of its own, for this one prototype.
xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t* c, xcb_drawable_t drawable, xcb_gcontext_t gc,
                                    uint16_t total_width, uint16_t total_height, uint16_t src_x,
                                    uint16_t src_y, uint16_t src_width, uint16_t src_height,
                                    int16_t dst_x, int16_t dst_y, uint8_t depth, uint8_t format,
                                    uint8_t send_event, uint32_t shmseg, uint32_t offset) {
    if (mapped)
        stopIfAt("frame", "xcb_shm_put_image");
    xcb_void_cookie_t (*real)(xcb_connection_t*, xcb_drawable_t, xcb_gcontext_t, uint16_t, uint16_t,
                              uint16_t, uint16_t, uint16_t, uint16_t, int16_t, int16_t, uint8_t,
                              uint8_t, uint8_t, uint32_t, uint32_t) =
        next("xcb_shm_put_image", "libxcb-shm.so.0");
    return real(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height,
                dst_x, dst_y, depth, format, send_event, shmseg, offset);
}

xcb_void_cookie_t xcb_put_image(xcb_connection_t* c, uint8_t format, xcb_drawable_t drawable,
                                xcb_gcontext_t gc, uint16_t width, uint16_t height, int16_t dst_x,
                                int16_t dst_y, uint8_t left_pad, uint8_t depth, uint32_t data_len,
                                const uint8_t* data) {
    if (mapped)
        stopIfAt("frame", "xcb_put_image");
    xcb_void_cookie_t (*real)(xcb_connection_t*, uint8_t, xcb_drawable_t, xcb_gcontext_t, uint16_t,
                              uint16_t, int16_t, int16_t, uint8_t, uint8_t, uint32_t,
                              const uint8_t*) = next("xcb_put_image", "libxcb.so.1");
    return real(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth, data_len,
                data);
}

xcb_void_cookie_t xcb_copy_area(xcb_connection_t* c, xcb_drawable_t src, xcb_drawable_t dst,
                                xcb_gcontext_t gc, int16_t src_x, int16_t src_y, int16_t dst_x,
                                int16_t dst_y, uint16_t width, uint16_t height) {
    if (mapped)
        stopIfAt("frame", "xcb_copy_area");
    xcb_void_cookie_t (*real)(xcb_connection_t*, xcb_drawable_t, xcb_drawable_t, xcb_gcontext_t,
                              int16_t, int16_t, int16_t, int16_t, uint16_t, uint16_t) =
        next("xcb_copy_area", "libxcb.so.1");
    return real(c, src, dst, gc, src_x, src_y, dst_x, dst_y, width, height);
}
