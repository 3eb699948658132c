/*
 * Defines the program's one shared set of fault countdowns, initially zero.
 */
#include "LibraryIndexTestOptions.h"

CLibraryIndexTestOptions g_libraryIndexTestOptions;
