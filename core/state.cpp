#include "state.h"

constinit Interp vm;
