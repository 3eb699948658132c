/*
 * Defines the one process-wide set of options that tests override.
 */
#include "QdxTestOptions.h"

CQdxTestOptions g_qdxTestOptions;
