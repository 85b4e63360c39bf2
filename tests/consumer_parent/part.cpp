// One of the parent project's own libraries (runtime, error or numtext: PARENT_PART): a
// function that names it.
#define PARENT_STRING(x) #x
#define PARENT_NAME(x) PARENT_STRING(x)
#define PARENT_FUNCTION_OF(x) parent_##x
#define PARENT_FUNCTION(x) PARENT_FUNCTION_OF(x)

extern "C" const char* PARENT_FUNCTION(PARENT_PART)() {
    return PARENT_NAME(PARENT_PART);
}
