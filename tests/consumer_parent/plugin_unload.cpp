// Loads the plugin (argv[1]) with dlopen, reads "255" and a number that overflows through it,
// closes it, and checks that it is gone: a library that cannot be unloaded (one with a GNU
// unique symbol, say) stays loaded after dlclose, and dlopen with RTLD_NOLOAD still finds it.
#include <dlfcn.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plugin_unload PLUGIN\n");
        return 2;
    }
    void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    auto parse = reinterpret_cast<double (*)(const char*)>(dlsym(plugin, "plugin_parse"));
    if (parse == nullptr) {
        std::fprintf(stderr, "dlsym: %s\n", dlerror());
        return 1;
    }
    std::printf("255 -> %g\n", parse("255"));
    try {
        parse("1E400");
        std::printf("1E400 -> no error\n");
    } catch (const std::exception& error) {
        std::printf("1E400 -> %s\n", error.what());
    }
    if (dlclose(plugin) != 0) {
        std::fprintf(stderr, "dlclose: %s\n", dlerror());
        return 1;
    }
    if (void* again = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD); again != nullptr) {
        std::printf("still loaded after dlclose\n");
        dlclose(again);
        return 1;
    }
    std::printf("unloaded\n");
    return 0;
}
