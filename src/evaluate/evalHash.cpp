/*
 * Defines the single evaluation hash table that the search threads share.
 */
#include "evaluate/evalHash.h"

EvalHash g_evalTable;
